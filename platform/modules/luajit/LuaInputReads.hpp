#pragma once
// The io library's reads (io.read, file:read, the steps of io.lines and file:lines) wait the way
// the host's file reads do: a read of a pipe or a terminal whose writer never writes ends when
// the VM is stopped. Lines are read here, each refill of the stream waited for, so a line that
// comes in pieces ends with the stop too; other formats wait for their first byte and are read
// by the library.
#include <lua.hpp>

namespace luajit {

// Given the io library's table.
void stopAwareInputReads(lua_State* L, int ioTable);

}  // namespace luajit
