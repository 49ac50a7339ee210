#pragma once
// Lib.Reflect: the runtime's reflection class and calls of members by name.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaReflect {
public:
    static rt::Ref<rt::Anon> getDeclaration();
};

}  // namespace kestrin::lua
