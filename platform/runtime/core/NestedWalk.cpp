/*
 * Enters one level of a walk. It refuses to go on once 512 values are already active, or if the
 * value is already among them, and otherwise pushes the value for the destructor to pop.
 */
#include "runtime/core/NestedWalk.hpp"

#include <algorithm>
#include <string>

#include "runtime/core/Error.hpp"

namespace rt {

NestedWalk::NestedWalk(std::vector<const Object*>& active, const Object* value, const char* walk) : active_(active) {
    if (active.size() >= kMaxDepth) throwError(String(walk) + ": nesting deeper than " + std::to_string(kMaxDepth));
    if (std::find(active.begin(), active.end(), value) != active.end())
        throwError(String(walk) + ": the value contains itself");
    active.push_back(value);
}

}  // namespace rt
