#pragma once
// The debug library as scripts get it: it reads and changes what is the script's, never what is
// the bridge's. C closures keep their upvalues (a host function's box, a bound method's binding,
// a class's member table), userdata with a protected metatable (host objects) keep their
// metatable and environment, the slots of C frames and the registry stay out of reach, and
// frames of C functions do not hand those functions out (a metamethod called with an object of
// another class, or an entry body called bare, would take anything for its own).
#include <lua.hpp>

namespace luajit {

// Given the debug library's table.
void guardDebugLibrary(lua_State* L, int debugTable);

}  // namespace luajit
