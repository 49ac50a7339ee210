#include "LuaFileHandles.hpp"

namespace luajit {

namespace {
// The library's io.open: a handle it makes carries the library's file metatable.
constexpr char kOpenKey[] = "kestrin.io.open";
}  // namespace

bool keepLibraryOpen(lua_State* L, int ioTable) {
    lua_getfield(L, ioTable, "open");
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_setfield(L, LUA_REGISTRYINDEX, kOpenKey);
    return true;
}

std::FILE** pushClosedFileHandle(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kOpenKey);
    lua_pushliteral(L, "/dev/null");
    lua_call(L, 1, 1);
    std::FILE** slot = fileSlotOf(L, -1);
    if (!slot || !*slot) {
        lua_pop(L, 1);
        return nullptr;
    }
    std::fclose(*slot);
    *slot = nullptr;
    return slot;
}

}  // namespace luajit
