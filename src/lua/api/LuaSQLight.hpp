#pragma once
// Lib.SQLight: SQLite connections that the session lists until they are closed.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaSession;

class LuaSQLight {
public:
    static rt::Ref<rt::Anon> getDeclaration(LuaSession& session);
};

}  // namespace kestrin::lua
