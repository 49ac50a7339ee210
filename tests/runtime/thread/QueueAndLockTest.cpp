/*
 * Tests the thread primitives: `Deque` as a queue that can block, `Mutex` as a recursive lock
 * owned by one thread, and `Lock` as a counted release and wait. Each test starts threads and
 * joins them, and several use a second `Deque` as a thread-safe log whose pop order shows which
 * event happened first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/thread/Deque.hpp"
#include "runtime/thread/Lock.hpp"
#include "runtime/thread/Mutex.hpp"
#include "support/ThrownText.hpp"

using namespace rt;

TEST(Deque, AddAppendsPushPrependsPopTakesTheFront) {
    auto q = make<Deque>();
    // With `false`, a pop on an empty queue returns null at once instead of waiting.
    EXPECT_TRUE(q->pop(false).isNull());
    q->add(1);
    q->add(2);
    // `push` puts 0 in front of 1 and 2, so the pops come out 0, 1, 2.
    q->push(0);
    EXPECT_EQ(q->pop(false), Dynamic(0));
    EXPECT_EQ(q->pop(false), Dynamic(1));
    EXPECT_EQ(q->pop(true), Dynamic(2));
    EXPECT_TRUE(q->pop(false).isNull());
}

TEST(Deque, BlockingPopIsWokenByAdd) {
    auto q = make<Deque>();
    auto answers = make<Deque>();
    std::thread consumer([q, answers] {
        for (int i = 0; i < 3; ++i) answers->add(q->pop(true));
    });
    // The consumer is (or soon will be) waiting; each add wakes it for one value.
    q->add("a");
    EXPECT_EQ(answers->pop(true), Dynamic("a"));
    q->add("b");
    q->add("c");
    EXPECT_EQ(answers->pop(true), Dynamic("b"));
    EXPECT_EQ(answers->pop(true), Dynamic("c"));
    consumer.join();
}

TEST(Deque, ManyProducersLoseNothing) {
    auto q = make<Deque>();
    constexpr int kProducers = 4, kEach = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([q, p] {
            // Odd `i` appends and even `i` prepends, so the order is mixed and only the sum is
            // checked: each producer adds 2000 copies of `p`, giving 2000 × 6 = 12000.
            for (int i = 0; i < kEach; ++i) (i % 2 ? q->add(p) : q->push(p));
        });
    long sum = 0;
    // Popping exactly the total number of values with `true` makes the main thread wait for slow
    // producers instead of finding the queue empty.
    for (int i = 0; i < kProducers * kEach; ++i) sum += q->pop(true).asInt();
    for (auto& t : producers) t.join();
    EXPECT_EQ(sum, long(kEach) * (0 + 1 + 2 + 3));
    EXPECT_TRUE(q->pop(false).isNull());
}

TEST(Mutex, IsRecursiveAndExclusive) {
    auto m = make<Mutex>();
    m->acquire();
    m->acquire();
    // The owner's `tryAcquire` succeeds too, so the count is now 3 and three releases are needed.
    EXPECT_TRUE(m->tryAcquire());
    auto otherTry = [m] {
        bool got = false;
        std::thread([&] {
            got = m->tryAcquire();
            if (got) m->release();
        }).join();
        return got;
    };
    EXPECT_FALSE(otherTry());
    m->release();
    m->release();
    // After two of the three releases, the count is still 1.
    EXPECT_FALSE(otherTry()) << "still held once";
    m->release();
    EXPECT_TRUE(otherTry());
}

TEST(Mutex, AcquireWaitsForTheOwner) {
    auto m = make<Mutex>();
    auto events = make<Deque>();
    m->acquire();
    std::thread waiter([m, events] {
        m->acquire();
        events->add("acquired");
        m->release();
    });
    // "releasing" is logged before the release, and the waiter can log only after it acquires, so
    // the order is fixed.
    events->add("releasing");
    m->release();
    waiter.join();
    EXPECT_EQ(events->pop(false), Dynamic("releasing"));
    EXPECT_EQ(events->pop(false), Dynamic("acquired"));
}

TEST(Mutex, ReleaseWithoutHoldingIsAnError) {
    auto m = make<Mutex>();
    EXPECT_EQ(thrownText([&] { m->release(); }), "Mutex released by a thread that does not hold it");
    m->acquire();
    std::string fromOther;
    std::thread([&] { fromOther = thrownText([&] { m->release(); }); }).join();
    EXPECT_EQ(fromOther, "Mutex released by a thread that does not hold it");
    m->release();
    // The one acquire was matched by one release, and the two refused releases changed nothing, so
    // the mutex is free.
    EXPECT_TRUE(m->tryAcquire()) << "the failed releases changed nothing";
    m->release();
}

TEST(Lock, ReleasesAreCountedAndWaitsCanTimeOut) {
    auto lock = make<Lock>();
    // With no release yet, a timed wait returns false; 0 and negative limits return false at once.
    EXPECT_FALSE(lock->wait(0.01));
    EXPECT_FALSE(lock->wait(0)) << "zero waits not at all";
    EXPECT_FALSE(lock->wait(-1));
    // Releases are counted: two releases let two waits succeed, and the third wait fails.
    lock->release();
    lock->release();
    // A null `Dynamic` means no time limit; the wait returns at once because a release is pending.
    EXPECT_TRUE(lock->wait(Dynamic()));
    EXPECT_TRUE(lock->wait(0));
    EXPECT_FALSE(lock->wait(0));

    std::thread releaser([lock] { lock->release(); });
    // The count is back to 0, so this wait depends on the releaser thread.
    EXPECT_TRUE(lock->wait(Dynamic())) << "a wait without timeout is woken by a release";
    releaser.join();
}
