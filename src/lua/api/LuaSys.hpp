#pragma once
// Lib.Sys: the runtime's standard classes, tracked sockets, script threads, output and time.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaManager;
class LuaSession;

class LuaSys {
public:
    static constexpr const char* kVersion = "1.8.0";
    // The functions hold the session weakly and read its fields at each call.
    static rt::Ref<rt::Anon> getDeclaration(LuaManager& manager, LuaSession& session);
    // Seconds with fractions since the epoch; the clock of getStamp and getTime.
    static double stamp();
    static int64_t timeMillis();
};

}  // namespace kestrin::lua
