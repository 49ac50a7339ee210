/*
 * Registers LuaSocket as a Socket subclass with a no-argument constructor and the tracked-socket
 * members.
 */
#include "lua/resources/LuaSocket.hpp"

namespace kestrin::lua {

RT_REGISTER(LuaSocket, "LuaSocket", [](rt::ClassBuilder<LuaSocket>& b) {
    b.extends<rt::Socket>().constructor<>();
    describeTrackedSocket(b);
});

}  // namespace kestrin::lua
