#include "runtime/core/SmallBlocks.hpp"

namespace rt::blocks {

#ifndef KESTRIN_DIRECT_ALLOCATION

__thread Kept kept __attribute__((tls_model("initial-exec")));

namespace {

// Frees the thread's kept blocks when it ends; from then on its blocks go to the C library.
struct ThreadEnd {
    ~ThreadEnd() {
        kept.state = 2;
        for (size_t cls = 0; cls < kClasses; ++cls) {
            while (void* block = kept.head[cls]) {
                kept.head[cls] = *static_cast<void**>(block);
                std::free(block);
            }
            kept.count[cls] = 0;
        }
    }
};

// The first block of a thread sets up its end.
[[gnu::cold, gnu::noinline]] void begin() {
    thread_local ThreadEnd end;
    (void)end;
    kept.state = 1;
}

}  // namespace

void* takeNew(size_t cls) {
    if (kept.state == 0) begin();
    return std::malloc(sizeOfClass(cls));
}

void giveOver(void* block, size_t cls) noexcept {
    if (kept.state == 0) {
        begin();
        give(block, sizeOfClass(cls));
        return;
    }
    std::free(block);
}

#endif

}  // namespace rt::blocks
