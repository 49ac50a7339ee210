/*
 * Keeps a count of releases not yet consumed, under a mutex, so wait succeeds by decrementing it
 * whether release came before or after; waiters sleep on a condition variable until the count is
 * positive, the deadline passes or the VM stops.
 */
#include "runtime/thread/Lock.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "runtime/core/Blocking.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace rt {

bool Lock::wait(const Dynamic& timeout) {
    {
        std::lock_guard<std::mutex> g(lock_);
        // Two releases then three waits: the first two return here at once, the third blocks.
        if (pending_ > 0) {
            --pending_;
            return true;
        }
    }
    const bool forever = timeout.isNull();
    double seconds = forever ? 0 : timeout.asFloat();
    if (!forever && !(seconds > 0)) return false;  // zero, negative or NaN: no wait
    seconds = std::min(seconds, 1e9);  // keeps the deadline representable
    // A timeout of 0.5 gives a deadline 500 ms from now on the steady clock.
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    BlockingRegion region(lock_, released_);
    std::unique_lock<std::mutex> g(lock_);
    auto released = [&] { return pending_ > 0 || region.stopped(); };
    if (forever) released_.wait(g, released);
    else if (!released_.wait_until(g, deadline, released)) return false;
    region.throwIfStopped();
    --pending_;
    return true;
}

void Lock::release() {
    {
        std::lock_guard<std::mutex> g(lock_);
        ++pending_;
    }
    released_.notify_one();
}

RT_REGISTER(Lock, "sys.thread.Lock", [](ClassBuilder<Lock>& b) {
    // Made to be shared between threads.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.constructor<>().method<&Lock::wait>("wait(timeout)").method<&Lock::release>("release");
});

}  // namespace rt
