#pragma once
// When memory is exhausted even the report of it may fail to allocate: these end the process
// with a fixed text written by one system call, and the fatal status, never an abort.

namespace rt {

// Writes "Error : out of memory" and a line break on standard output, then ends the process
// with status 255.
[[noreturn]] void exitOutOfMemory() noexcept;

// An allocation failure that no handler caught (one thrown from a handler, or on a thread of
// its own) ends the process through exitOutOfMemory; any other uncaught exception ends it as
// before.
void exitOnUncaughtOutOfMemory();

}  // namespace rt
