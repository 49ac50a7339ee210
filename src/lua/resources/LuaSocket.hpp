#pragma once
// The TCP socket a script opens through Lib.Sys.Net.Socket.new(); the session lists it through
// the hooks while it is open. `accept` gives plain sys.net.Socket objects, which are not tracked.
#include "lua/resources/TrackedSocket.hpp"
#include "runtime/net/Socket.hpp"

namespace kestrin::lua {

class LuaSocket : public TrackedSocket<rt::Socket> {
    RT_CLASS(LuaSocket)
};

}  // namespace kestrin::lua
