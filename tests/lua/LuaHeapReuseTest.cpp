// States made one after another, and from several threads at once, reuse the heaps of closed
// ones: each must start clean and work as on a fresh heap.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "LuaTestSupport.hpp"

using namespace luatest;

namespace {

// Fills the state with strings and tables, checks them, then leaves a mark for the next state.
const char* kChurn = R"lua(
    assert(leftover == nil, "a global of an earlier state")
    local t = {}
    for i = 1, 3000 do t[i] = { name = "item" .. i, big = string.rep("x", i % 300) } end
    local sum = 0
    for i = 1, #t do sum = sum + #t[i].name + #t[i].big end
    leftover = t
    return sum
)lua";

int expectedChurn() {
    int sum = 0;
    for (int i = 1; i <= 3000; ++i) sum += int(("item" + std::to_string(i)).size()) + i % 300;
    return sum;
}

}  // namespace

TEST(LuaHeapReuse, EachStateStartsCleanOnAReusedHeap) {
    const int expected = expectedChurn();
    for (int round = 0; round < 20; ++round) {
        TestVm t;
        EXPECT_TRUE(rt::equals(t.run(kChurn), expected)) << "round " << round;
        if (round % 5 == 4) {  // a state too big for its heap to be kept
            EXPECT_TRUE(rt::equals(t.run("big = string.rep('y', 8000000) return #big"), 8000000));
        }
        EXPECT_TRUE(t.errors.messages().empty()) << t.errors.messages().front();
        t.vm->terminate();
    }
}

TEST(LuaHeapReuse, StatesMadeAndClosedOnManyThreads) {
    const int expected = expectedChurn();
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < 6; ++n)
        threads.emplace_back([&] {
            for (int round = 0; round < 8; ++round) {
                TestVm t;
                if (rt::equals(t.run(kChurn), expected) && t.errors.messages().empty()) ++good;
                t.vm->terminate();
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(good.load(), 48);
}

// A closing state leaves its blocks to its heap's reset: blocks mapped on their own still go, and
// a finalizer that makes garbage while the state closes is no reason for a heap to grow.
TEST(LuaHeapReuse, StatesClosingWithLargeBlocksAndBusyFinalizers) {
    const int expected = expectedChurn();
    for (int round = 0; round < 10; ++round) {
        TestVm t;
        EXPECT_TRUE(rt::equals(t.run(R"lua(
            assert(held == nil, "a global of an earlier state")
            held = { string.rep("a", 300000), string.rep("b", 200000) .. "c" }
            held[2] = held[2]:sub(1, 150000)
            local p = newproxy(true)
            getmetatable(p).__gc = function()
                for i = 1, 20000 do local garbage = { tostring(i), string.rep("z", i % 500) } end
            end
            finalized = p
            return #held[1] + #held[2]
        )lua"),
                               450000))
            << "round " << round;
        EXPECT_TRUE(t.errors.messages().empty()) << t.errors.messages().front();
        t.vm->terminate();
    }
    TestVm t;
    EXPECT_TRUE(rt::equals(t.run(kChurn), expected));
    t.vm->terminate();
}

// The first collection of a fresh state waits for its heap to grow, but it comes: garbage made
// in a loop does not pile up.
TEST(LuaHeapReuse, AFreshStateStillCollectsItsGarbage) {
    TestVm t;
    const rt::Dynamic grown = t.run(R"lua(
        local before = collectgarbage("count")
        for i = 1, 200000 do local garbage = { i, tostring(i) } end
        return collectgarbage("count") - before
    )lua");
    ASSERT_TRUE(grown.isNumber()) << rt::toString(grown).str();
    EXPECT_LT(grown.asFloat(), 2048.0);  // 200,000 such tables hold well over 10 MB
    EXPECT_TRUE(t.errors.messages().empty());
    t.vm->terminate();
}

namespace {

long mappedKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

}  // namespace

// A state closing on a kept heap leaves its objects unfreed, but the blocks mapped on their own
// (big strings, a table's array grown past them by reallocation, one shrunk back below them)
// still go: forty such states map no more than one does.
TEST(LuaHeapReuse, BlocksMappedOnTheirOwnGoWithTheirState) {
    const char* script = R"lua(
        local t = {}
        for i = 1, 60000 do t[i] = i end
        local shrunk = { string.rep("s", 200000) }
        kept = { t, string.rep("a", 700000), string.rep("b", 300000) .. "!" }
        shrunk[1] = shrunk[1]:sub(1, 10)
        return #kept[1] + #kept[2] + #kept[3]
    )lua";
    const auto round = [&] {
        TestVm t;
        EXPECT_TRUE(rt::equals(t.run(script), 60000 + 700000 + 300001));
        EXPECT_TRUE(t.errors.messages().empty()) << t.errors.messages().front();
        t.vm->terminate();
    };
    round();
    const long before = mappedKb();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 40; ++i) round();
    EXPECT_LT(mappedKb() - before, 8 * 1024);  // each state held some 1.5 MB of them
}

// Each state seeds its string hashing with random bytes no other state had (they come from a pool
// that states share): a table of the same string keys lists in each state's own order.
TEST(LuaHeapReuse, EachStateHashesItsStringsWithASeedOfItsOwn) {
    const char* keyOrder = R"lua(
        local t = {}
        for i = 1, 200 do t["key" .. i] = true end
        local keys = {}
        for k in pairs(t) do keys[#keys + 1] = k end
        return table.concat(keys, " ")
    )lua";
    std::set<std::string> orders;
    constexpr int kStates = 300;  // more than one pool's worth of seeds
    for (int i = 0; i < kStates; ++i) {
        TestVm t;
        orders.insert(rt::toString(t.run(keyOrder)).str());
        t.vm->terminate();
    }
    // Two seeds now and then place these keys alike; states that shared a seed would all do.
    EXPECT_GT(orders.size(), size_t(kStates / 2));
}
