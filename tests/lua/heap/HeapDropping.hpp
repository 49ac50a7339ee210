#pragma once
// A state's allocator as it is while the state closes on a heap that is then emptied whole.
#include <cstddef>

#include "modules/luajit/LuaHeapPool.hpp"

namespace heaptest {

// LuaJIT's own allocator, as the test's first state names it.
inline lua_Alloc heapAlloc = nullptr;

// Blocks are made as usual; a freed one is left where it is, for the heap's reset.
inline void* dropping(void* heap, void* block, size_t oldSize, size_t size) {
    if (size > 0) return heapAlloc(heap, block, oldSize, size);
    luaJIT_heap_drop(heap, block);
    return nullptr;
}

}  // namespace heaptest
