#pragma once
// LuaJIT's own modules beyond the standard libraries, as scripts may require them: no decoder
// that trusts its input.
#include <lua.hpp>

namespace luajit {

// After the string library opened: string.buffer comes without its decode (of a malformed
// string it crashes).
void guardStringBuffer(lua_State* L);

}  // namespace luajit
