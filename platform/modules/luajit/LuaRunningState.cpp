/*
 * Copies the running state, compiled-code base and VM state out of LuaJIT's global state, and
 * writes a saved copy back unchanged.
 */
#include "LuaRunningState.hpp"

extern "C" {
#include "lj_obj.h"
}

namespace luajit {

RunningState runningState(lua_State* L) {
    const global_State* g = G(L);
    return {gcref(g->cur_L), mref(g->jit_base, void), g->vmstate};
}

void restoreRunningState(lua_State* L, const RunningState& running) {
    global_State* g = G(L);
    setgcrefp(g->cur_L, running.state);
    setmref(g->jit_base, running.jitBase);
    g->vmstate = running.vmState;
}

}  // namespace luajit
