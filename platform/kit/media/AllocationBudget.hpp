#pragma once
// While a budget is set on a thread, what SDL and the mixer allocate on it counts against the
// budget, and an allocation past it fails as if memory had run out. Decoding a sound file takes
// all its samples at once: a small compressed file of hours of silence would fill the memory.
#include <cstddef>

namespace nme::sdl {
struct Calls;
}

namespace nme::audio {

class AllocationBudget {
public:
    // SDL's allocator is wrapped the first time, before any budget counts.
    AllocationBudget(const sdl::Calls& sdl, size_t bytes);
    ~AllocationBudget();
    AllocationBudget(const AllocationBudget&) = delete;
    AllocationBudget& operator=(const AllocationBudget&) = delete;

    bool exceeded() const { return exceeded_; }
    // False, once and for all, when `bytes` more would pass the budget.
    bool take(size_t bytes);

private:
    size_t left_;
    bool exceeded_ = false;
    AllocationBudget* outer_;
};

}  // namespace nme::audio
