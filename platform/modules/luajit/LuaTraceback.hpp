#pragma once
// Where an error that nothing in Lua caught was raised: the Lua frames on the stack at the
// raise, innermost first, a handful at most. Host errors are raised from the C entry of the host
// call, so their first frame is the script line that made the call.
#include <lua.hpp>

#include "runtime/core/String.hpp"

namespace luajit {

// "stack traceback:" and one line a Lua frame ("\t/main.lua:3: in function 'f'"), counted from
// `level`; null when no Lua frame of a script is on the stack (frames of chunks named with "=",
// the host's own, are not shown).
rt::String luaTraceback(lua_State* L, int level);

// Pushes the message handler of the bridge's protected calls: it notes the traceback of the
// error in the VM and leaves the error value as it was.
void pushTracebackHandler(lua_State* L);

// Makes the handler once per state (run from openBridge).
void openTracebackHandler(lua_State* L);

}  // namespace luajit
