#pragma once
// Lib.Str: the host's byte-based string operations as functions taking the text first.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaStringTools {
public:
    static rt::Ref<rt::Anon> getDeclaration();
};

}  // namespace kestrin::lua
