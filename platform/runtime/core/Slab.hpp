#pragma once
// Objects of one class made in the slots of shared blocks, for a maker of many that may live long
// (the result sets a connection keeps listed until it closes): a slot costs no allocator call and
// no allocator header. A block is freed when its last slot is, on whatever thread; a freed slot is
// not used again before that. The maker takes slots under a lock of its own. A block may also hold
// one reference to an object all its slots' objects refer to, so that they need none of their own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "runtime/core/Object.hpp"

namespace rt {

namespace detail {
// The head of a block: how many of its slots are taken and not freed, or not handed out yet.
struct SlabHead {
    static constexpr size_t kBlock = 4096;  // blocks are aligned to their size
    alignas(16) std::atomic<int> live;
    const Object* shared;  // counted; may be null
    static SlabHead* of(const void* slot) {
        return reinterpret_cast<SlabHead*>(reinterpret_cast<uintptr_t>(slot) & ~(kBlock - 1));
    }
};
// Gives back `slots` of the block's count, and frees the block with the last of them.
inline void freeSlabShare(SlabHead* head, int slots) noexcept {
    if (head->live.fetch_sub(slots, std::memory_order_acq_rel) != slots) return;
    if (head->shared) head->shared->Object::release();
    head->~SlabHead();
    std::free(head);
}
}  // namespace detail

// Frees a slot that a Slab handed out.
inline void freeSlabSlot(void* slot) noexcept { detail::freeSlabShare(detail::SlabHead::of(slot), 1); }

class Slab {
public:
    // Slots of `slotSize` bytes, a multiple of their alignment of at most 16.
    explicit Slab(size_t slotSize) : slotSize_(slotSize), slots_(int((detail::SlabHead::kBlock - kFirst) / slotSize)) {}
    Slab(const Slab&) = delete;
    Slab& operator=(const Slab&) = delete;
    ~Slab() { leaveBlock(); }

    // What the blocks made from now on hold a reference to.
    void share(Ref<Object> shared) { shared_ = std::move(shared); }
    // What the block of a slot holds, for as long as the slot is taken.
    static const Object* sharedOf(const void* slot) { return detail::SlabHead::of(slot)->shared; }

    // Room for one object of the slot size.
    void* take() {
        if (!head_ || next_ == slots_) newBlock();
        char* slot = reinterpret_cast<char*>(head_) + kFirst + slotSize_ * size_t(next_++);
        // The next slot is fresh memory that the next take writes: fetched now, those writes
        // find it in the cache instead of waiting for it, and so does any atomic operation
        // behind them (which waits for every write before it).
        if (next_ < slots_) {
            __builtin_prefetch(slot + slotSize_, 1);
            __builtin_prefetch(slot + 2 * slotSize_ - 1, 1);
        }
        return slot;
    }

private:
    static constexpr size_t kFirst = sizeof(detail::SlabHead);
    void newBlock() {
        leaveBlock();
        void* block = std::aligned_alloc(detail::SlabHead::kBlock, detail::SlabHead::kBlock);
        if (!block) throw std::bad_alloc();
        if (shared_) shared_->Object::retain();
        // Every slot is counted at once; the ones never handed out are given back on leaving.
        head_ = new (block) detail::SlabHead{slots_, shared_.get()};
        next_ = 0;
    }
    void leaveBlock() {
        if (head_ && next_ < slots_) detail::freeSlabShare(head_, slots_ - next_);
        head_ = nullptr;
    }
    const size_t slotSize_;
    const int slots_;
    Ref<Object> shared_;
    detail::SlabHead* head_ = nullptr;
    int next_ = 0;
};

}  // namespace rt
