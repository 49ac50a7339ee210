#include "LuaDebugGuard.hpp"

#include <cstring>

#include "LuaLeafMembers.hpp"
#include "LuaLibraryWraps.hpp"

namespace luajit {

namespace {

// A userdata whose metatable says getmetatable may not show it: the host's objects and boxes.
bool isProtectedUserdata(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !luaL_getmetafield(L, index, "__metatable")) return false;
    lua_pop(L, 1);
    return true;
}

// C functions, and the bridge's own Lua functions (whose upvalues are the host's as well).
int refuseCFunction(lua_State* L, int index) {
    if (lua_iscfunction(L, index)) return luaL_argerror(L, index, "Lua function expected, got C function");
    if (isBridgeFunction(L, index)) return luaL_argerror(L, index, "Lua function expected, got the host's");
    return 0;
}

int refuseHostObject(lua_State* L, int index) {
    if (!isProtectedUserdata(L, index)) return 0;
    return luaL_argerror(L, index, "host objects keep their environment");
}

LibraryFunction getupvalue, setupvalue, upvalueid, getmetatable, setmetatable, getfenv, setfenv, getinfo, getlocal,
    setlocal;

// The library's function, for a Lua function as the first argument only.
template <LibraryFunction& original>
int forLuaFunctions(lua_State* L) {
    refuseCFunction(L, 1);
    return original.call(L);
}

// As getmetatable does: a protected metatable shows its __metatable field.
int getmetatableEntry(lua_State* L) {
    if (lua_type(L, 1) == LUA_TUSERDATA && luaL_getmetafield(L, 1, "__metatable")) return 1;
    return getmetatable.call(L);
}

int setmetatableEntry(lua_State* L) {
    if (isProtectedUserdata(L, 1)) return luaL_error(L, "cannot change a protected metatable");
    return setmetatable.call(L);
}

int getfenvEntry(lua_State* L) {
    refuseHostObject(L, 1);
    return getfenv.call(L);
}

int setfenvEntry(lua_State* L) {
    refuseHostObject(L, 1);
    refuseCFunction(L, 1);
    return setfenv.call(L);
}

int getregistryEntry(lua_State* L) {
    return luaL_error(L, "the registry is the host's: debug.getregistry is not available");
}

// The thread a level-taking debug function looks at, and the place of its level argument.
lua_State* threadArgument(lua_State* L, int& levelArg) {
    if (lua_type(L, 1) == LUA_TTHREAD) {
        levelArg = 2;
        return lua_tothread(L, 1);
    }
    levelArg = 1;
    return L;
}

// Whether the level argument names a frame of a C function or of the bridge's own Lua functions.
bool namesCFrame(lua_State* L) {
    int levelArg;
    lua_State* thread = threadArgument(L, levelArg);
    if (lua_type(L, levelArg) != LUA_TNUMBER) return false;
    lua_Debug ar;
    if (!lua_getstack(thread, int(lua_tointeger(L, levelArg)), &ar) || !lua_getinfo(thread, "Sf", &ar)) return false;
    const bool host = std::strcmp(ar.what, "C") == 0 || isBridgeFunction(thread, -1);
    lua_pop(thread, 1);
    return host;
}

// A frame's function when it is a Lua one; a C function stays where it runs.
int getinfoEntry(lua_State* L) {
    const bool cFrame = namesCFrame(L);
    const int results = getinfo.call(L);
    if (cFrame && lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "func");
    }
    return results;
}

// A C frame shows no locals: its slots are the host's.
int getlocalEntry(lua_State* L) {
    if (namesCFrame(L)) {
        lua_pushnil(L);
        return 1;
    }
    return getlocal.call(L);
}

int setlocalEntry(lua_State* L) {
    if (namesCFrame(L)) return luaL_error(L, "cannot change a local of a C function");
    return setlocal.call(L);
}

}  // namespace

void guardDebugLibrary(lua_State* L, int debugTable) {
    getupvalue.replaceIn(L, debugTable, "getupvalue", forLuaFunctions<getupvalue>);
    setupvalue.replaceIn(L, debugTable, "setupvalue", forLuaFunctions<setupvalue>);
    upvalueid.replaceIn(L, debugTable, "upvalueid", forLuaFunctions<upvalueid>);
    getmetatable.replaceIn(L, debugTable, "getmetatable", getmetatableEntry);
    setmetatable.replaceIn(L, debugTable, "setmetatable", setmetatableEntry);
    getfenv.replaceIn(L, debugTable, "getfenv", getfenvEntry);
    setfenv.replaceIn(L, debugTable, "setfenv", setfenvEntry);
    getinfo.replaceIn(L, debugTable, "getinfo", getinfoEntry);
    getlocal.replaceIn(L, debugTable, "getlocal", getlocalEntry);
    setlocal.replaceIn(L, debugTable, "setlocal", setlocalEntry);
    lua_pushcfunction(L, getregistryEntry);
    lua_setfield(L, debugTable, "getregistry");
}

}  // namespace luajit
