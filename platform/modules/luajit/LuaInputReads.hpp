#pragma once
// The io library's reads (io.read, file:read) wait for their first byte the way the host's file
// reads do: a read of a pipe or a terminal whose writer never writes ends when the VM is
// stopped. Lines that come in pieces are read as the library reads them.
#include <lua.hpp>

namespace luajit {

// Given the io library's table.
void stopAwareInputReads(lua_State* L, int ioTable);

}  // namespace luajit
