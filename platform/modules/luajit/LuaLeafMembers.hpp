#pragma once
// Leaf members of host objects (runtime/core/LeafMembers: number properties whose accessors
// touch the object alone) reached from Lua through LuaJIT's FFI. A class with any gets a Lua __index and
// __newindex that call such a member's number getter or setter by FFI, which the trace compiler
// keeps inside a script's compiled loop, and that hand everything else, and every use the fast
// way refuses (another thread, a released object, a stopped VM, a value that does not convert),
// to the class's C entries, so what a script sees is theirs. The FFI library stays the bridge's:
// it is neither a global nor a module, and the Lua entries, which hold what was cast from it,
// are functions that the debug library does not show, nor their frames (isBridgeFunction).
#include <lua.hpp>

#include "runtime/core/Class.hpp"

namespace luajit {

// With the class's C __index and __newindex on top, in that order: replaces the two by the Lua
// entries when the class has leaf members.
void useLeafEntries(lua_State* L, const rt::Class* cls);

// Part of openBridge: the set of the bridge's own Lua functions, which tracebacks pass by.
void openLeafMembers(lua_State* L);

// Keeps `type` of the base library as it opens (the table at `baseTable`): what the entries ask
// is what it says, whatever a script later does to its globals. A state without the library
// has no Lua entries.
void noteLibraryType(lua_State* L, int baseTable);

// True when the value at `index` is one of the bridge's own Lua functions.
bool isBridgeFunction(lua_State* L, int index);

}  // namespace luajit
