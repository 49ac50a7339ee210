#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/Containers.hpp"
#include "runtime/core/SmallBlocks.hpp"

using namespace rt;

namespace {

#ifndef KESTRIN_DIRECT_ALLOCATION
// A block given back serves the next take of its class, and only of its class: a larger size
// never gets a smaller class's block.
TEST(SmallBlocks, ABlockGivenBackServesItsOwnClassOnly) {
    void* small = blocks::take(40);
    blocks::give(small, 40);
    void* larger = blocks::take(72);
    EXPECT_NE(larger, small);
    void* again = blocks::take(33);  // the same class as 40
    EXPECT_EQ(again, small);
    blocks::give(again, 33);
    blocks::give(larger, 72);
    // Past the largest class the C library serves every size.
    void* big = blocks::take(blocks::kLargest + 1);
    ASSERT_NE(big, nullptr);
    blocks::give(big, blocks::kLargest + 1);
}
#endif

// Arrays and texts made on one thread and released on another (a queue between two script
// threads), while both threads also make their own: every value arrives whole, and blocks that
// cross threads serve the thread they end up on.
TEST(SmallBlocks, ValuesMadeOnOneThreadAndLetGoOnAnotherStayWhole) {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Ref<Array>> queue;
    bool done = false;
    constexpr int kCount = 20000;
    std::thread consumer([&] {
        int seen = 0;
        for (;;) {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return !queue.empty() || done; });
            if (queue.empty()) break;
            Ref<Array> a = std::move(queue.front());
            queue.pop_front();
            held.unlock();
            ASSERT_EQ(a->length(), 2u);
            EXPECT_EQ(a->get(0).asInt(), seen);
            EXPECT_EQ(a->get(1).rawString().str(), "value " + std::to_string(seen));
            // Made here and released at once, between the values that came from the other thread.
            Ref<Array> own = makeArray(String("own text of some length"), seen);
            EXPECT_EQ(own->get(1).asInt(), seen);
            ++seen;
        }
        EXPECT_EQ(seen, kCount);
    });
    for (int i = 0; i < kCount; ++i) {
        Ref<Array> a = makeArray(i, String("value " + std::to_string(i)));
        std::lock_guard<std::mutex> held(lock);
        queue.push_back(std::move(a));
        changed.notify_one();
    }
    {
        std::lock_guard<std::mutex> held(lock);
        done = true;
        changed.notify_one();
    }
    consumer.join();
}

// A thread that ends frees what it kept; values it made that outlive it are released later, on
// another thread, as any others.
TEST(SmallBlocks, ValuesOutliveTheThreadThatMadeThem) {
    std::vector<Ref<Array>> kept;
    for (int round = 0; round < 20; ++round) {
        std::thread maker([&] {
            for (int i = 0; i < 200; ++i) {
                Ref<Array> a = makeArray(String(std::string(size_t(i % 300), 'x')), i);
                if (i % 2) kept.push_back(std::move(a));
            }
        });
        maker.join();
    }
    ASSERT_EQ(kept.size(), 2000u);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i]->get(0).rawString().length(), size_t((2 * (i % 100) + 1) % 300));
    kept.clear();
}

}  // namespace
