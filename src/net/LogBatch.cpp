/*
 * Keeps one batch per thread in a thread_local. write sends lines straight to standard error until
 * startOnThisThread turns batching on; after that it appends them, writing at once when the batch
 * reaches kBytes. The server thread asks millisUntilDue how long it may wait, then calls flush.
 */
#include "net/LogBatch.hpp"

#include <chrono>
#include <string>

#include "runtime/io/StandardOutput.hpp"

namespace kestrin::net {

namespace {

using Clock = std::chrono::steady_clock;

struct Batch {
    bool on = false;
    std::string text;
    Clock::time_point since;  // when its first line came
};
thread_local Batch batch;

}  // namespace

void LogBatch::write(std::string_view lines) {
    if (!batch.on) {
        rt::io::StandardOutput::err(lines);
        return;
    }
    // Only the first line sets since, so the age counts from the oldest line in the batch.
    if (batch.text.empty()) batch.since = Clock::now();
    batch.text += lines;
    if (batch.text.size() >= kBytes) flush(true);
}

void LogBatch::startOnThisThread() { batch.on = true; }

int LogBatch::millisUntilDue() {
    if (batch.text.empty()) return -1;
    const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - batch.since).count();
    // With kMillis 50, an age of 20 gives 30 and an age of 60 gives 0.
    return age >= kMillis ? 0 : int(kMillis - age);
}

void LogBatch::flush(bool now) {
    if (batch.text.empty() || (!now && millisUntilDue() > 0)) return;
    rt::io::StandardOutput::err(batch.text);
    batch.text.clear();
}

}  // namespace kestrin::net
