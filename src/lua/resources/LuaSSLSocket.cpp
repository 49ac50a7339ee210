/*
 * Registers LuaSSLSocket as an SslSocket subclass with a no-argument constructor and the
 * tracked-socket members.
 */
#include "lua/resources/LuaSSLSocket.hpp"

namespace kestrin::lua {

RT_REGISTER(LuaSSLSocket, "LuaSSLSocket", [](rt::ClassBuilder<LuaSSLSocket>& b) {
    b.extends<rt::SslSocket>().constructor<>();
    describeTrackedSocket(b);
});

}  // namespace kestrin::lua
