#pragma once
// The TLS socket a script opens through Lib.Sys.SSL.Socket.new(): a sys.ssl.Socket (peer
// verification on by default) tracked like LuaSocket. `accept` gives plain sys.ssl.Socket objects.
#include "lua/resources/TrackedSocket.hpp"
#include "runtime/net/SslSocket.hpp"

namespace kestrin::lua {

class LuaSSLSocket : public TrackedSocket<rt::SslSocket> {
    RT_CLASS(LuaSSLSocket)
};

}  // namespace kestrin::lua
