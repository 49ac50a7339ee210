#pragma once
// The io library's reads (io.read, file:read, the steps of io.lines and file:lines) wait the way
// the host's file reads do: a read of a pipe, a terminal or a stream of the bridge's own whose
// writer never writes, or stops writing halfway, ends when the VM is stopped. Every format is
// read here for such a stream, each refill waited for; a regular file is read by the library.
#include <lua.hpp>

namespace luajit {

// Given the io library's table.
void stopAwareInputReads(lua_State* L, int ioTable);

}  // namespace luajit
