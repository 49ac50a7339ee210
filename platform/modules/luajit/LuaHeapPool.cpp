#include "LuaHeapPool.hpp"

#include <cstdio>

namespace luajit {

namespace {

// As the auxiliary library's own, which states on a kept heap do not get from luaL_newstate.
int panic(lua_State* L) {
    const char* s = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", s ? s : "?");
    std::fflush(stderr);
    return 0;
}

}  // namespace

LuaHeapPool& LuaHeapPool::instance() {
    static LuaHeapPool* pool = new LuaHeapPool;  // kept heaps outlive every static VM
    return *pool;
}

void LuaHeapPool::noteAllocator(lua_Alloc alloc) {
    std::lock_guard<std::mutex> g(lock_);
    alloc_ = alloc;
}

lua_State* LuaHeapPool::newState(lua_Alloc& alloc, void*& heap) {
    void* kept;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (heaps_.empty() || !alloc_) return nullptr;
        kept = heaps_.back();
        heaps_.pop_back();
        alloc = alloc_;
    }
    // With LuaJIT's own allocator the state binds the heap to its random source before the heap
    // ever needs to map memory; the emptied heap serves the state's first block from what it has.
    lua_State* L = lua_newstate(alloc, kept);
    if (!L) {
        std::lock_guard<std::mutex> g(lock_);
        heaps_.push_back(kept);
        return nullptr;
    }
    lua_atpanic(L, panic);
    heap = kept;
    return L;
}

bool LuaHeapPool::reserve() {
    std::lock_guard<std::mutex> g(lock_);
    if (!alloc_ || heaps_.size() + reserved_ >= kMaxHeaps) return false;
    ++reserved_;
    return true;
}

void LuaHeapPool::drop(void* heap, void* block) { luaJIT_heap_drop(heap, block); }

void LuaHeapPool::giveEmptied(void* heap) {
    // Not found whole (never seen): it stays as it is, out of use.
    const bool emptied = luaJIT_heap_reset(heap) != 0;
    std::lock_guard<std::mutex> g(lock_);
    if (reserved_ > 0) --reserved_;
    if (emptied) heaps_.push_back(heap);
}

}  // namespace luajit
