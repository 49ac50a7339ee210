#include "LuaStopHook.hpp"

#include <atomic>

#include "LuaVm.hpp"

namespace luajit {

namespace {

// Every instruction raises, so even `while true do end` ends, and a pcall in the script only
// delays the error to the next instruction outside it.
void stopHook(lua_State* L, lua_Debug*) {
    lua_pushstring(L, kStoppedMessage);
    lua_error(L);
}

// The library's own sethook: the same function in every state, out of the scripts' reach.
std::atomic<lua_CFunction> librarySethook{nullptr};

int sethookKeepingStop(lua_State* L) {
    const int results = librarySethook.load()(L);
    if (!LuaVm::of(L).stopped()) return results;
    installStopHook(L);
    lua_pushstring(L, kStoppedMessage);
    return lua_error(L);
}

}  // namespace

void installStopHook(lua_State* L) { lua_sethook(L, stopHook, LUA_MASKCOUNT, 1); }

void keepStopHookThroughSethook(lua_State* L, int debugTable) {
    lua_getfield(L, debugTable, "sethook");
    lua_CFunction sethook = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (!sethook || sethook == sethookKeepingStop) return;
    librarySethook.store(sethook);
    lua_pushcfunction(L, sethookKeepingStop);
    lua_setfield(L, debugTable, "sethook");
}

}  // namespace luajit
