#pragma once
// The open of a FIFO waits for its other end, which may never come. The io library's opens of a
// FIFO by name (io.open, io.lines, io.input, io.output) wait outside the VMs and end when the VM
// is stopped, and the stream they give reads and writes the same way: every read form, and a
// write to a reader that does not read. Chunks load from a FIFO the same way. Other files open
// as the library opens them.
#include <lua.hpp>

namespace luajit {

// Given the io library's table, once its reads are stop-aware.
void stopAwareFifoOpens(lua_State* L, int ioTable);

bool isFifo(const char* path);
// luaL_loadfilex, with a FIFO opened and read stop-aware; raises the stop.
int loadFileWaiting(lua_State* L, const char* name, const char* mode);

}  // namespace luajit
