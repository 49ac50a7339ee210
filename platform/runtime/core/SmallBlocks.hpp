#pragma once
// Small blocks kept per thread for reuse: a text, an array or a record made and released for every
// row or every call would otherwise pay the C library's allocator on both ends, whose free alone
// runs about ninety instructions. Each thread keeps a few dozen blocks of each size class, taken
// and given back with a handful of instructions and no lock. A block given back on another thread
// than the one that took it joins that thread's blocks; past the few kept, blocks go back to the
// C library. Every block is a malloc block of its class's full size, so any block may also go to
// free(). A thread's kept blocks are freed when it ends; blocks released after that go to free().
// In a sanitizer build (KESTRIN_DIRECT_ALLOCATION, set for the whole build) every block goes
// straight to the C library, so that the sanitizers see each one. The choice is the build's, not
// each file's: the fuzzers compile some files with the address sanitizer and link the rest, and
// two takes of one block must agree on its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace rt::blocks {

// Class c holds blocks of 24 + 16c bytes: just what the C library gives for any size above the
// class below, so a block costs no more memory than its own malloc would.
inline constexpr size_t kClasses = 16;
inline constexpr size_t sizeOfClass(size_t cls) { return 24 + 16 * cls; }
inline constexpr size_t kLargest = sizeOfClass(kClasses - 1);  // 264 bytes
inline constexpr uint16_t kKept = 32;  // per class and thread

struct Kept {
    void* head[kClasses];
    uint16_t count[kClasses];
    // 0 before the thread's first block, 1 while it keeps blocks, 2 once it has ended.
    uint8_t state;
};

#ifdef KESTRIN_DIRECT_ALLOCATION
inline void* take(size_t size) { return std::malloc(size); }
inline void give(void* block, size_t) { std::free(block); }
#else
// Plain data, so that a block released during the thread's end still finds it.
extern __thread Kept kept __attribute__((tls_model("initial-exec")));

// The thread's first block, or a class with none kept: from the C library.
void* takeNew(size_t cls);
// The thread's first block given back, a full class, or a thread that has ended.
void giveOver(void* block, size_t cls) noexcept;

inline size_t classOf(size_t size) { return size <= sizeOfClass(0) ? 0 : (size + 7) / 16 - 1; }

// A block of at least `size` bytes, or null when memory is exhausted.
[[gnu::always_inline]] inline void* take(size_t size) {
    if (size - 1 >= kLargest) return std::malloc(size);
    const size_t cls = classOf(size);
    if (void* block = kept.head[cls]) {
        kept.head[cls] = *static_cast<void**>(block);
        --kept.count[cls];
        return block;
    }
    return takeNew(cls);
}

// `size` is what the block was taken with.
[[gnu::always_inline]] inline void give(void* block, size_t size) noexcept {
    if (size - 1 >= kLargest) return std::free(block);
    const size_t cls = classOf(size);
    if (kept.state == 1 && kept.count[cls] < kKept) {
        *static_cast<void**>(block) = kept.head[cls];
        kept.head[cls] = block;
        ++kept.count[cls];
        return;
    }
    giveOver(block, cls);
}
#endif

}  // namespace rt::blocks
