#pragma once
// One level of a walk over values that scripts build (a text form, a comparison), kept for as
// long as this lives: a value met again inside itself, or a nesting deeper than a thread's stack
// can take, fails with an error naming the walk instead of recursing until the stack runs out.
#include <vector>

#include "runtime/core/Object.hpp"

namespace rt {

class NestedWalk {
public:
    static constexpr size_t kMaxDepth = 512;
    // `active` holds the values the walk is inside of on this thread; `walk` names it in errors.
    NestedWalk(std::vector<const Object*>& active, const Object* value, const char* walk);
    ~NestedWalk() { active_.pop_back(); }
    NestedWalk(const NestedWalk&) = delete;
    NestedWalk& operator=(const NestedWalk&) = delete;

private:
    std::vector<const Object*>& active_;
};

}  // namespace rt
