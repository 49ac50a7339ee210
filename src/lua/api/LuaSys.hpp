#pragma once
// Lib.Sys: the runtime's standard classes, tracked sockets, script threads, output and time.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaSys {
public:
    static constexpr const char* kVersion = "1.8.0";
    // `session` is the session record; its fields are read at each call.
    static rt::Ref<rt::Anon> getDeclaration(const rt::Dynamic& session);
    // Seconds with fractions since the epoch; the clock of getStamp and getTime.
    static double stamp();
    static int64_t timeMillis();
};

}  // namespace kestrin::lua
