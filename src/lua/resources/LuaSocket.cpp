#include "lua/resources/LuaSocket.hpp"

namespace rt::lua {

RT_REGISTER(LuaSocket, "LuaSocket", [](ClassBuilder<LuaSocket>& b) {
    b.extends<Socket>().constructor<>();
    describeTrackedSocket(b);
});

}  // namespace rt::lua
