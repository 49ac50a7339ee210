#pragma once
// The stop as the running code sees it: a count hook that raises at every instruction, and a
// debug.sethook that cannot take it away again.
#include <lua.hpp>

namespace luajit {

// The hook is one for all Lua threads of a state; setting it only stores it, so another thread
// may do it while the state runs.
void installStopHook(lua_State* L);

// Given the debug library's table: its sethook then puts the stop hook back at once on a stopped VM.
void keepStopHookThroughSethook(lua_State* L, int debugTable);

}  // namespace luajit
