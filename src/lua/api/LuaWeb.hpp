#pragma once
// Lib.Web: in a page's session the request it answers and its response; nil elsewhere.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaSession;

class LuaWeb {
public:
    static rt::Ref<rt::Anon> getDeclaration(LuaSession& session);
};

}  // namespace kestrin::lua
