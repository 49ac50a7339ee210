#pragma once
// Lib.Tool: the compiler tool, which a JIT VM does not offer.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaTool {
public:
    static rt::Ref<rt::Anon> getDeclaration();
};

}  // namespace kestrin::lua
