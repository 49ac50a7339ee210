/*
 * Holds the process-wide trace function behind a reader-writer lock, and writes text to file
 * descriptors 1 and 2 with a mutex held around each whole write.
 */
#include "runtime/core/Trace.hpp"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <shared_mutex>

namespace rt {

namespace {
std::shared_mutex traceLock;
std::mutex outLock;

TraceFunction& currentTrace() {
    static TraceFunction fn = [](const Dynamic& v, const PosInfos* pos) {
        std::string line;
        if (pos && pos->fileName && *pos->fileName)
            line = std::string(pos->fileName) + ":" + std::to_string(pos->lineNumber) + ": ";
        line += toString(v).view();
        printLine(line);
    };
    return fn;
}

void writeAll(int fd, std::string_view text) {
    std::lock_guard<std::mutex> g(outLock);
    while (!text.empty()) {
        // Loops over partial writes and retries on EINTR; any other error drops the rest of the
        // text silently.
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text.remove_prefix(size_t(n));
    }
}
}  // namespace

TraceFunction setTrace(TraceFunction fn) {
    std::unique_lock<std::shared_mutex> g(traceLock);
    TraceFunction old = std::move(currentTrace());
    currentTrace() = std::move(fn);
    return old;
}

// The function is copied under the shared lock and called after the lock is released, so a trace
// function may itself call setTrace without deadlock; an empty function makes trace do nothing.
void trace(const Dynamic& value, const PosInfos* pos) {
    TraceFunction fn;
    {
        std::shared_lock<std::shared_mutex> g(traceLock);
        fn = currentTrace();
    }
    if (fn) fn(value, pos);
}

void writeOut(std::string_view text) { writeAll(1, text); }
void writeErr(std::string_view text) { writeAll(2, text); }

}  // namespace rt
