#pragma once
// What an error value that is no text (a table given to error) says of itself, for the report
// of an error that nothing in Lua caught: Lua's own words name its type alone.
#include <lua.hpp>

#include "runtime/core/String.hpp"

namespace luajit {

// "/main.lua:2: " and the text of its __tostring, or else "(error object is a table value:
// {code = 7})" with its first fields; the position is the script line that raised it. Null for
// texts and numbers, which carry their own position. Runs the value's __tostring, protected, so
// it is called at the raise, inside the VM.
rt::String describeErrorObject(lua_State* L, int index);

}  // namespace luajit
