#pragma once
// LuaJIT heaps kept from closed states for the next ones. A fresh heap maps new memory and an
// ended one unmaps it (with a TLB shootdown on every core the process runs on); page servers make
// and close a state per request. A kept heap is empty: it is reset once its state has closed,
// so nothing of one state reaches another, only the memory is reused.
#include <lua.hpp>

#include <cstddef>
#include <mutex>
#include <vector>

// Our build of LuaJIT's heap: emptied whole, instead of block by block, when its state closes.
extern "C" {
void luaJIT_heap_drop(void* heap, void* block);
int luaJIT_heap_reset(void* heap);
// lua_close for a state on a heap that is emptied whole next: its objects are left unwalked.
void luaJIT_close_whole(lua_State* L);
// The part of a heap's first run not handed out yet (all zero until the heap cuts its first block).
struct luaJIT_HeapRun {
    char* next;
    char* end;
    size_t align_mask;
    size_t max_block;
};
luaJIT_HeapRun* luaJIT_heap_run(void* heap);
}

namespace luajit {

class LuaHeapPool {
public:
    static constexpr size_t kMaxHeaps = 8;
    // Heaps of states that never used more than this are kept; a bigger one holds on to part of
    // its memory after its state closed.
    static constexpr size_t kMaxKeptPeak = 4 << 20;
    // Blocks of at least this size may be mapped on their own (LuaJIT's heap maps requests of
    // 128 KB and more apart, after its padding): only a free gives such a block back.
    static constexpr size_t kMayMapOnItsOwn = (128 << 10) - 64;

    static LuaHeapPool& instance();

    // A new state on a kept heap, or null when none is kept; `alloc` and `heap` then name the
    // heap and its allocator.
    lua_State* newState(lua_Alloc& alloc, void*& heap);
    // Learns LuaJIT's allocator from a state made on a fresh heap.
    void noteAllocator(lua_Alloc alloc);
    // Whether the heap of a state about to close may be kept; a true answer holds a place for it
    // until giveEmptied().
    bool reserve();
    // A new block cut from the heap's run as the heap itself would, without the call; null when
    // the run has no room for it (or is not started), and the heap's allocator is asked.
    static void* cutFromRun(luaJIT_HeapRun& run, size_t size) {
        if (size > run.max_block) return nullptr;
        const size_t need = (size + run.align_mask) & ~run.align_mask;
        if (size_t(run.end - run.next) < need) return nullptr;
        char* block = run.next;
        run.next = block + need;
        return block;
    }
    // A block of a closing state whose heap is kept, left for the heap's reset (see giveEmptied).
    static void drop(void* heap, void* block);
    // Empties the heap of a closed state whose blocks were dropped, all at once, and keeps it.
    void giveEmptied(void* heap);

private:
    std::mutex lock_;
    std::vector<void*> heaps_;
    size_t reserved_ = 0;
    lua_Alloc alloc_ = nullptr;
};

}  // namespace luajit
