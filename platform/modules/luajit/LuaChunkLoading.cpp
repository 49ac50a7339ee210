/*
 * Keeps scripts to text chunks: load, loadstring, loadfile, dofile and require's Lua file searcher
 * are replaced on the opened base and package tables. A string that starts like a binary chunk is
 * refused up front, and the mode handed to the library loses its "b". Names that are FIFOs go
 * through loadFileWaiting rather than the library's loadfile. loadHostChunk is the host's own
 * entry, which alone may load binary.
 */
#include "LuaChunkLoading.hpp"

#include <string>

#include "LuaFifoOpens.hpp"
#include "LuaLibraryWraps.hpp"

namespace luajit {

namespace {

constexpr char kBinaryChunkError[] = "attempt to load a binary chunk (scripts load text only)";

// Puts the chunk mode at `index` without its "b": a mode the script gave keeps its other letters
// (so "b" alone refuses text as it did), none becomes "t".
void textMode(lua_State* L, int index) {
    // Pads the stack so the mode slot exists when the script gave fewer arguments; lua_replace
    // needs a valid index.
    if (lua_gettop(L) < index) lua_settop(L, index);
    std::string mode = lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : "t";
    // For example "bt" becomes "t", so a script asking for either still gets text only.
    std::erase(mode, 'b');
    lua_pushlstring(L, mode.data(), mode.size());
    lua_replace(L, index);
}

// An empty buffer counts as text.
bool isBinary(const char* data, size_t length) { return length > 0 && data[0] == LUA_SIGNATURE[0]; }

bool isBinaryText(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    return text && isBinary(text, length);
}

int failedLoad(lua_State* L) {
    lua_pushnil(L);
    lua_pushstring(L, kBinaryChunkError);
    return 2;
}

LibraryFunction load, loadstring, loadfile;

// load(chunk, name, mode, env) and loadstring(text, name, mode).
template <LibraryFunction& original>
int loadText(lua_State* L) {
    // Strings are refused here with the host's message; chunks from a reader function are held
    // back by the mode set below.
    if (isBinaryText(L, 1)) return failedLoad(L);
    textMode(L, 3);
    return original.call(L);
}

// loadfile(name, mode, env).
int loadfileEntry(lua_State* L) {
    textMode(L, 2);
    const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    if (!isFifo(name)) return loadfile.call(L);
    // Fixes the stack at name, mode and env, so the loaded function or the error message lands on
    // top.
    lua_settop(L, 3);
    if (loadFileWaiting(L, name, lua_tostring(L, 2)) != 0) {
        lua_pushnil(L);
        // Puts nil under the message, giving loadfile's usual nil and message pair.
        lua_insert(L, -2);
        return 2;
    }
    if (lua_istable(L, 3)) {
        lua_pushvalue(L, 3);
        lua_setfenv(L, -2);
    }
    return 1;
}

int dofileEntry(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    // The stack then holds the name under the chunk, so lua_gettop minus one counts only the
    // chunk's results.
    lua_settop(L, 1);
    if (loadFileWaiting(L, name, "t") != 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// package.loaders[2]: the module's file on package.path, or the text of where it looked.
int luaFileSearcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "package");
    if (!lua_istable(L, -1)) return luaL_error(L, "package library not loaded");
    lua_getfield(L, -1, "searchpath");
    lua_pushstring(L, name);
    lua_getfield(L, -3, "path");
    lua_call(L, 2, 2);
    // The nil file leaves searchpath's second result, the text of the paths it tried, on top.
    if (lua_isnil(L, -2)) return 1;  // where it looked
    const char* file = lua_tostring(L, -2);  // the script may have replaced searchpath
    if (!file) return luaL_error(L, "package.searchpath gave no file name for module '%s'", name);
    if (loadFileWaiting(L, file, "t") != 0)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file, lua_tostring(L, -1));
    return 1;
}

}  // namespace

int loadHostChunk(lua_State* L, const char* data, size_t length, const char* name, bool binary) {
    // Checked before luaL_loadbufferx so a refused binary chunk fails as a syntax error with
    // kBinaryChunkError.
    if (!binary && isBinary(data, length)) {
        lua_pushstring(L, kBinaryChunkError);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbufferx(L, data, length, name, binary ? "bt" : "t");
}

void loadTextOnly(lua_State* L, int baseTable) {
    load.replaceIn(L, baseTable, "load", loadText<load>);
    loadstring.replaceIn(L, baseTable, "loadstring", loadText<loadstring>);
    loadfile.replaceIn(L, baseTable, "loadfile", loadfileEntry);
    lua_pushcfunction(L, dofileEntry);
    lua_setfield(L, baseTable, "dofile");
}

void requireTextOnly(lua_State* L, int packageTable) {
    lua_getfield(L, packageTable, "loaders");
    // Without a loaders table, nothing is replaced.
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, luaFileSearcher);
        lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 1);
}

}  // namespace luajit
