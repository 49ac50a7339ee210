#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "runtime/core/SharedLock.hpp"

using namespace rt;

namespace {

// What the lock guards: plain fields, so that two turns at once would be a race the thread
// sanitizer reports, and a lost count besides.
struct Guarded {
    bool inside = false;
    long count = 0;
    long overlaps = 0;
    void enter() {
        if (inside) ++overlaps;
        inside = true;
        ++count;
        inside = false;
    }
};

}  // namespace

// The first thread to take the lock has it biased to itself; another thread that arrives while
// that thread is inside waits for it to leave, and from then on both take turns.
TEST(SharedLock, AThreadArrivingDuringTheBiasedTurnWaitsForIt) {
    auto lock = make<SharedLock>();
    Guarded guarded;
    std::atomic<bool> arrived{false};
    std::thread other;
    {
        SharedLock::Held held = lock->hold();
        SharedLock::Held again = lock->hold();  // a re-entry on the biased turn
        other = std::thread([&] {
            arrived = true;
            for (int i = 0; i < 20000; ++i) {
                SharedLock::Held turn = lock->hold();
                guarded.enter();
            }
        });
        while (!arrived) std::this_thread::yield();
        // The other thread is waiting by now, most likely; the guarded fields are still ours.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(guarded.count, 0);
        guarded.enter();
    }
    for (int i = 0; i < 20000; ++i) {
        SharedLock::Held turn = lock->hold();
        guarded.enter();
    }
    other.join();
    EXPECT_EQ(guarded.count, 40001);
    EXPECT_EQ(guarded.overlaps, 0);
}

// Threads that all arrive at once, with nobody biased yet: one gets the bias, the first other one
// ends it, and no turn is lost or shared on the way.
TEST(SharedLock, ThreadsArrivingTogetherTakeOneTurnAtATime) {
    auto lock = make<SharedLock>();
    Guarded guarded;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 20000; ++i) {
                SharedLock::Held turn = lock->hold();
                SharedLock::Held nested = lock->hold();
                guarded.enter();
            }
        });
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(guarded.count, 80000);
    EXPECT_EQ(guarded.overlaps, 0);
}
