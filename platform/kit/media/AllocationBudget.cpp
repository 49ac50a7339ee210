#include "kit/media/AllocationBudget.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "kit/sdl/SdlLibrary.hpp"

namespace nme::audio {

namespace {

// SDL's own functions, which the counting ones hand every call on to: memory allocated before
// the wrapping is freed through them as before. SDL's other threads call them too.
std::atomic<SDL_malloc_func> originalMalloc{nullptr};
std::atomic<SDL_calloc_func> originalCalloc{nullptr};
std::atomic<SDL_realloc_func> originalRealloc{nullptr};
std::atomic<SDL_free_func> originalFree{nullptr};

thread_local AllocationBudget* current = nullptr;

bool allowed(size_t bytes) { return !current || current->take(bytes); }

void* countedMalloc(size_t bytes) { return allowed(bytes) ? originalMalloc.load()(bytes) : nullptr; }

void* countedCalloc(size_t count, size_t size) {
    if (size && count > SIZE_MAX / size) return nullptr;
    return allowed(count * size) ? originalCalloc.load()(count, size) : nullptr;
}

// Frees are not given back and a realloc counts its whole new size: the budget bounds what was
// asked for, which is no less than what is held.
void* countedRealloc(void* old, size_t bytes) { return allowed(bytes) ? originalRealloc.load()(old, bytes) : nullptr; }

void countedFree(void* memory) { originalFree.load()(memory); }

void wrap(const sdl::Calls& sdl) {
    static std::once_flag once;
    std::call_once(once, [&sdl] {
        SDL_malloc_func m = nullptr;
        SDL_calloc_func c = nullptr;
        SDL_realloc_func r = nullptr;
        SDL_free_func f = nullptr;
        sdl.getMemoryFunctions(&m, &c, &r, &f);
        originalMalloc = m, originalCalloc = c, originalRealloc = r, originalFree = f;
        sdl.setMemoryFunctions(countedMalloc, countedCalloc, countedRealloc, countedFree);
    });
}

}  // namespace

AllocationBudget::AllocationBudget(const sdl::Calls& sdl, size_t bytes) : left_(bytes), outer_(current) {
    wrap(sdl);
    current = this;
}

AllocationBudget::~AllocationBudget() { current = outer_; }

bool AllocationBudget::take(size_t bytes) {
    if (exceeded_ || bytes > left_) {
        exceeded_ = true;
        return false;
    }
    left_ -= bytes;
    return true;
}

}  // namespace nme::audio
