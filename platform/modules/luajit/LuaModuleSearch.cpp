#include "LuaModuleSearch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "LuaFifoOpens.hpp"
#include "LuaLibraryWraps.hpp"

namespace luajit {

namespace {

LibraryFunction cSearcher, cRootSearcher;

// The library's test, an open for reading, that waits for nobody.
bool readable(const char* file) {
    const int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// The next template of `path` (";" between them) pushed, and where the rest starts; null when
// none is left.
const char* pushNextTemplate(lua_State* L, const char* path) {
    while (*path == ';') ++path;
    if (!*path) return nullptr;
    const char* end = std::strchr(path, ';');
    if (!end) end = path + std::strlen(path);
    lua_pushlstring(L, path, size_t(end - path));
    return end;
}

// The library's search: the first readable file of the templates of `path` with "?" replaced by
// `name` (its `sep` replaced by `dirsep` first), pushed; or null with the text of the names
// tried pushed.
const char* searchPath(lua_State* L, const char* name, const char* path, const char* sep, const char* dirsep) {
    luaL_Buffer tried;
    luaL_buffinit(L, &tried);
    if (*sep) name = luaL_gsub(L, name, sep, dirsep);
    while ((path = pushNextTemplate(L, path)) != nullptr) {
        const char* file = luaL_gsub(L, lua_tostring(L, -1), "?", name);
        lua_remove(L, -2);
        if (readable(file)) return file;
        lua_pushfstring(L, "\n\tno file '%s'", file);
        lua_remove(L, -2);
        luaL_addvalue(&tried);
    }
    luaL_pushresult(&tried);
    return nullptr;
}

// package.searchpath(name, path, sep, rep).
int searchpathEntry(lua_State* L) {
    if (searchPath(L, luaL_checkstring(L, 1), luaL_checkstring(L, 2), luaL_optstring(L, 3, "."),
                   luaL_optstring(L, 4, "/")))
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// package.loaders[3] and [4]: the library's, unless the library file they would load (of the
// module's name, or of its root before the first ".") is a FIFO.
template <LibraryFunction& original, bool root>
int cSearcherEntry(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const int top = lua_gettop(L);
    if (root) {
        const char* dot = std::strchr(name, '.');
        if (!dot) return original.call(L);
        lua_pushlstring(L, name, size_t(dot - name));
    } else {
        lua_pushstring(L, name);
    }
    lua_getfield(L, LUA_ENVIRONINDEX, "cpath");
    const char* cpath = lua_tostring(L, -1);
    const char* file = cpath ? searchPath(L, lua_tostring(L, top + 1), cpath, ".", "/") : nullptr;
    if (file && isFifo(file))
        return luaL_error(L, "error loading module '%s' from file '%s':\n\ta FIFO is no loadable library", name, file);
    lua_settop(L, top);
    return original.call(L);
}

}  // namespace

void stopAwareModuleSearch(lua_State* L, int packageTable) {
    lua_pushcfunction(L, searchpathEntry);
    lua_setfield(L, packageTable, "searchpath");
    lua_getfield(L, packageTable, "loaders");
    if (lua_istable(L, -1)) {
        cSearcher.replaceAt(L, -1, 3, cSearcherEntry<cSearcher, false>);
        cRootSearcher.replaceAt(L, -1, 4, cSearcherEntry<cRootSearcher, true>);
    }
    lua_pop(L, 1);
}

}  // namespace luajit
