#pragma once
// Lines for standard error, gathered per thread by the socket server's own threads and written
// together once a batch is large or a moment old; the threads flush before they wait. Any other
// thread's lines are written at once.
#include <string_view>

namespace kestrin::net {

class LogBatch {
public:
    static void write(std::string_view lines);

    // ---- for the server's threads ----
    // From now on this thread's lines are batched.
    static void startOnThisThread();
    // Milliseconds until this thread's batch is due, 0 when it is; -1 without one.
    static int millisUntilDue();
    // Writes this thread's batch when it is due (or at once with `now`).
    static void flush(bool now = false);

    static constexpr int kMillis = 50;
    static constexpr size_t kBytes = 16384;
};

}  // namespace kestrin::net
