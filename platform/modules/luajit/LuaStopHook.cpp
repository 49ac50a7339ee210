#include "LuaStopHook.hpp"

#include "LuaLibraryWraps.hpp"
#include "LuaVm.hpp"

namespace luajit {

namespace {

// Every instruction raises, so even `while true do end` ends, and a pcall in the script only
// delays the error to the next instruction outside it.
void stopHook(lua_State* L, lua_Debug*) {
    lua_pushstring(L, kStoppedMessage);
    lua_error(L);
}

LibraryFunction librarySethook;

int sethookKeepingStop(lua_State* L) {
    const int results = librarySethook.call(L);
    if (!LuaVm::of(L).stopped()) return results;
    installStopHook(L);
    lua_pushstring(L, kStoppedMessage);
    return lua_error(L);
}

}  // namespace

void installStopHook(lua_State* L) { lua_sethook(L, stopHook, LUA_MASKCOUNT, 1); }

void keepStopHookThroughSethook(lua_State* L, int debugTable) {
    librarySethook.replaceIn(L, debugTable, "sethook", sethookKeepingStop);
}

}  // namespace luajit
