#pragma once
// Waiting in a test for what another thread does: the condition is polled every millisecond or
// two until it holds, and the test fails with `what` once the deadline passes. A fixed sleep in
// its place is too short on a loaded machine and needlessly long on an idle one.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace testsupport {

// True as soon as `done()` holds; after `within` without it, a failure naming `what` and false.
// `done` may pump a queue as well as look (it runs on the calling thread).
template <class Done>
bool waitUntil(Done&& done, std::chrono::milliseconds within, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "gave up after " << within.count() << " ms waiting for " << what;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
