#pragma once
// What a VM's global state says about the code running in it: the running state, the base of the
// compiled code it is in, and the VM state. They are the VM's own, not a thread's: a thread that
// lets the VM go in a blocking call, made from compiled code (a collection step, its finalizers),
// must find them as it left them whatever another thread ran meanwhile, or the compiled code's
// exit reads another state's C frames.
#include <lua.hpp>

#include <cstdint>

namespace luajit {

struct RunningState {
    void* state = nullptr;
    void* jitBase = nullptr;
    int32_t vmState = 0;
};

RunningState runningState(lua_State* L);
void restoreRunningState(lua_State* L, const RunningState& running);

}  // namespace luajit
