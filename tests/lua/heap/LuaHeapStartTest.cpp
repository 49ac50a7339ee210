// A heap's first small blocks, cut one after another from a single run of it (by the heap, or by
// a state's forwarding allocator on its own), mixed with the blocks its bins serve once the run
// is used up: whatever order blocks are made, grown, shrunk and freed in, none overlaps another
// or loses what was written in it, and the heap goes on serving states after it is emptied whole.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "HeapDropping.hpp"

using heaptest::dropping;
using heaptest::heapAlloc;

namespace {

struct Block {
    char* at = nullptr;
    size_t size = 0;
    char fill = 0;
};

size_t spoiled(const Block& b, size_t upTo) {
    size_t wrong = 0;
    for (size_t i = 0; i < upTo; ++i) wrong += b.at[i] != b.fill;
    return wrong;
}

// Sizes mostly within what the run serves, some past it.
size_t anySize(std::mt19937& random) {
    const unsigned roll = random() % 100;
    if (roll < 80) return 1 + random() % 256;
    if (roll < 95) return 257 + random() % 800;
    return 1025 + random() % 3000;
}

}  // namespace

TEST(LuaHeapStart, BlocksKeepTheirBytesHoweverTheyAreMadeGrownAndFreed) {
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    void* heap = nullptr;
    heapAlloc = lua_getallocf(L, &heap);
    luaJIT_HeapRun& run = *luaJIT_heap_run(heap);
    size_t cut = 0;
    std::mt19937 random(20261218);
    std::vector<Block> live;
    char nextFill = 1;
    auto refill = [&](Block& b) {
        b.fill = nextFill;
        nextFill = char(nextFill % 250 + 1);
        std::memset(b.at, b.fill, b.size);
    };
    size_t wrong = 0;
    for (int step = 0; step < 40000; ++step) {
        const unsigned roll = random() % 100;
        if (live.empty() || roll < 45) {
            Block b;
            b.size = anySize(random);
            // Half of them as the state's allocator makes them, cut without the heap's call.
            if (random() % 2) {
                b.at = static_cast<char*>(luajit::LuaHeapPool::cutFromRun(run, b.size));
                cut += b.at != nullptr;
            }
            if (!b.at) b.at = static_cast<char*>(heapAlloc(heap, nullptr, 0, b.size));
            ASSERT_NE(b.at, nullptr);
            refill(b);
            live.push_back(b);
        } else if (roll < 75) {
            // The newest block most often: the one the run may grow or shrink in place.
            Block& b = roll < 60 ? live.back() : live[random() % live.size()];
            const size_t size = anySize(random);
            char* moved = static_cast<char*>(heapAlloc(heap, b.at, b.size, size));
            ASSERT_NE(moved, nullptr);
            b.at = moved;
            wrong += spoiled(b, std::min(b.size, size));
            b.size = size;
            refill(b);
        } else {
            const size_t at = roll < 85 ? live.size() - 1 : random() % live.size();
            wrong += spoiled(live[at], live[at].size);
            EXPECT_EQ(heapAlloc(heap, live[at].at, live[at].size, 0), nullptr);
            live.erase(live.begin() + long(at));
        }
        if (step % 500 == 0)
            for (const Block& b : live) wrong += spoiled(b, b.size);
    }
    for (const Block& b : live) wrong += spoiled(b, b.size);
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(cut, 50u);
    EXPECT_EQ(luajit::LuaHeapPool::cutFromRun(run, 8), nullptr);  // the run is used up by now

    // The state closes with its heap kept, which is emptied whole: blocks of the run among the
    // ones left are passed over, and the next state cuts a run of its own.
    lua_setallocf(L, dropping, heap);
    for (const Block& b : live) luaJIT_heap_drop(heap, b.at);
    luaJIT_close_whole(L);
    ASSERT_EQ(luaJIT_heap_reset(heap), 1);
    for (int round = 0; round < 3; ++round) {
        lua_State* next = lua_newstate(heapAlloc, heap);
        ASSERT_NE(next, nullptr);
        luaL_openlibs(next);
        ASSERT_EQ(luaL_dostring(next,
                                "local t = {} for i = 1, 5000 do t[i] = {i, tostring(i)} end "
                                "local s = 0 for i = 1, #t do s = s + t[i][1] + #t[i][2] end return s"),
                  0);
        EXPECT_EQ(lua_tointeger(next, -1), 5000 * 5001 / 2 + 18893);
        if (round < 2) {
            lua_setallocf(next, dropping, heap);
            luaJIT_close_whole(next);
            ASSERT_EQ(luaJIT_heap_reset(heap), 1);
        } else {
            lua_close(next);  // freed block by block, and the heap unmapped
        }
    }
}
