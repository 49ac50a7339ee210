#include "LuaExtensionModules.hpp"

#include <initializer_list>

namespace luajit {

namespace {

constexpr char kStringBuffer[] = LUA_STRLIBNAME ".buffer";

int decodeRefused(lua_State* L) {
    return luaL_error(L, "string.buffer cannot decode here: LuaJIT does not check what it decodes");
}

// The table on top gets decodeRefused as its decode.
void refuseDecodeIn(lua_State* L) {
    if (!lua_istable(L, -1)) return;
    lua_pushcfunction(L, decodeRefused);
    lua_setfield(L, -2, "decode");
}

// require's loader of string.buffer: the original one (upvalue), then both of its decodes, the
// module's and the buffers' method, go.
int loadStringBuffer(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    if (!lua_istable(L, -1)) return 1;
    refuseDecodeIn(L);
    lua_getfield(L, -1, "new");
    lua_call(L, 0, 1);
    if (lua_getmetatable(L, -1)) {
        lua_getfield(L, -1, "__index");
        refuseDecodeIn(L);
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return 1;
}

}  // namespace

void guardStringBuffer(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_PRELOAD");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, kStringBuffer);
        if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != loadStringBuffer) {
            lua_pushcclosure(L, loadStringBuffer, 1);
            lua_setfield(L, -2, kStringBuffer);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

}  // namespace luajit
