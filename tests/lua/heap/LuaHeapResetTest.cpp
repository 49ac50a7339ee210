// A heap emptied whole and handed to the next state, where the heap grew its first segment
// downwards: a region mapped just below the segment is merged into it. The test places the
// heap's new regions itself, standing in for the C library's mmap64.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

#include "HeapDropping.hpp"

using heaptest::dropping;
using heaptest::heapAlloc;

namespace {

// When set, the next anonymous mapping ends here if that room is free; `placed` tells where the
// last one was put so.
char* placeNextBelow = nullptr;
char* placed = nullptr;

void* mapRaw(void* at, size_t length, int prot, int flags, int fd, off_t offset) {
    const long got = syscall(SYS_mmap, at, length, prot, flags, fd, offset);
    return got == -1 ? MAP_FAILED : reinterpret_cast<void*>(got);
}

}  // namespace

// LuaJIT's heap maps its regions through this one, at an address it hints (past its last).
extern "C" void* mmap64(void* at, size_t length, int prot, int flags, int fd, off_t offset) {
    if (placeNextBelow && fd == -1) {
        char* want = placeNextBelow - length;
        placeNextBelow = nullptr;
        void* got = mapRaw(want, length, prot, flags | MAP_FIXED_NOREPLACE, fd, offset);
        if (got == want) {
            placed = want;
            return got;
        }
        if (got != MAP_FAILED) syscall(SYS_munmap, got, length);  // a kernel that took it as a hint
    }
    return mapRaw(at, length, prot, flags, fd, offset);
}

namespace {

constexpr size_t kBlock = 2000;

// Takes blocks, each filled with a byte of its own, until the heap maps a region, which it is
// made to place just below `segmentBase`; null when that room was taken.
char* growBelow(void* heap, char* segmentBase, std::vector<char*>& blocks) {
    placeNextBelow = segmentBase;
    placed = nullptr;
    while (placeNextBelow && blocks.size() < 10000) {
        auto* block = static_cast<char*>(heapAlloc(heap, nullptr, 0, kBlock));
        std::memset(block, int(blocks.size() % 251), kBlock);
        blocks.push_back(block);
    }
    return placed;
}

}  // namespace

TEST(LuaHeapReset, AHeapGrownDownwardsServesItsNextStateSoundly) {
    // Room that nothing else holds, the heap's first region at its top.
    constexpr size_t kRoom = 4 << 20;
    char* room = static_cast<char*>(mapRaw(nullptr, kRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(room, MAP_FAILED);
    syscall(SYS_munmap, room, kRoom);
    placeNextBelow = room + kRoom;
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    char* firstRegion = placed;
    ASSERT_NE(firstRegion, nullptr);
    void* heap = nullptr;
    heapAlloc = lua_getallocf(L, &heap);
    ASSERT_EQ(static_cast<char*>(heap), firstRegion + 16);  // the heap's record starts it

    std::vector<char*> old;
    char* below = growBelow(heap, firstRegion, old);
    if (!below) GTEST_SKIP() << "the room below the heap was taken";
    ASSERT_GE(old.size(), 4u);
    ASSERT_EQ(old.back(), below + 16) << "not merged into the first segment";
    // Another block after the one that starts the merged region keeps it from joining what
    // follows; it goes free with two blocks of its size in the first region, all in one list.
    heapAlloc(heap, nullptr, 0, kBlock);
    heapAlloc(heap, old[0], kBlock, 0);
    heapAlloc(heap, old[2], kBlock, 0);
    heapAlloc(heap, old.back(), kBlock, 0);

    lua_setallocf(L, dropping, heap);
    luaJIT_close_whole(L);
    ASSERT_EQ(luaJIT_heap_reset(heap), 1);

    // The next state's blocks keep what was written in them while the heap grows below again,
    // merging the new region with the segment's first chunk.
    std::vector<char*> blocks;
    if (!growBelow(heap, below, blocks)) GTEST_SKIP() << "the room below the merged region was taken";
    size_t overwritten = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t j = 0; j < kBlock; ++j) overwritten += blocks[i][j] != char(i % 251);
    EXPECT_EQ(overwritten, 0u);

    // A state on the heap works, and closing it the usual way unmaps the heap.
    lua_State* next = lua_newstate(heapAlloc, heap);
    ASSERT_NE(next, nullptr);
    luaL_openlibs(next);
    ASSERT_EQ(luaL_dostring(next, "local t = {} for i = 1, 20000 do t[i] = tostring(i) end return #t"), 0);
    EXPECT_EQ(lua_tointeger(next, -1), 20000);
    lua_close(next);
}
