#pragma once
// The io library's reads (io.read, file:read, the steps of io.lines and file:lines) wait for
// their first byte the way the host's file reads do: a read of a pipe or a terminal whose writer
// never writes ends when the VM is stopped. A line that comes in pieces is read as the library
// reads it.
#include <lua.hpp>

namespace luajit {

// Given the io library's table.
void stopAwareInputReads(lua_State* L, int ioTable);

}  // namespace luajit
