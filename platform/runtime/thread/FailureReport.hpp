#pragma once
// For catch-all handlers of work that must not end the process (thread bodies, queued jobs).
namespace rt {

// Traces the text of the exception being handled; if the trace function fails too, the text goes
// to standard error.
void traceCurrentFailure() noexcept;

}  // namespace rt
