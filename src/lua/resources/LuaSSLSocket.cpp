#include "lua/resources/LuaSSLSocket.hpp"

namespace rt::lua {

RT_REGISTER(LuaSSLSocket, "LuaSSLSocket", [](ClassBuilder<LuaSSLSocket>& b) {
    b.extends<SslSocket>().constructor<>();
    describeTrackedSocket(b);
});

}  // namespace rt::lua
