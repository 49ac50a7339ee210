#pragma once
// io.popen and os.execute run their command as a ChildProcess, so the end of the run never waits
// for a child that does not end: the waits for it (closing the pipe, os.execute, and the reads
// and writes of the pipe) end when the VM is stopped, and the child is ended and reaped. What a
// script reads, writes and gets back is what the library gives.
#include <lua.hpp>

namespace luajit {

// Given the io library's table.
void stopAwarePipes(lua_State* L, int ioTable);
// Given the os library's table.
void stopAwareExecute(lua_State* L, int osTable);

// Set on the thread by a wait of a pipe that a stop ended; the library then saw a failed call.
// Clear it before a library call and raise the stop when the call set it.
bool& pipeWaitStopped();
// Raises the stop error when pipeWaitStopped() is set; no C++ object may be alive in the caller.
void raiseIfPipeWaitStopped(lua_State* L);

}  // namespace luajit
