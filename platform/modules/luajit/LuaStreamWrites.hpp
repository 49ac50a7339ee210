#pragma once
// A write to a stream of the bridge's own (a pipe to a child, a FIFO) may wait for its reader,
// releasing the VM, and another thread may enter the VM meanwhile. The library writes a
// number from the VM's scratch buffer, which that thread may move: numbers are made text on the
// stack first, as the library would write them.
#include <lua.hpp>

namespace luajit {

// Given the io library's table, once its opens and pipes are the bridge's.
void numbersWrittenAsText(lua_State* L, int ioTable);

}  // namespace luajit
