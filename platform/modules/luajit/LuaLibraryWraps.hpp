#pragma once
// Standard library functions that the bridge replaces by its own, which check what a script
// passes and then hand over to the original. A library's C functions are the same in every
// state, so one slot per replaced function serves all VMs.
#include <lua.hpp>

#include <atomic>

namespace luajit {

class LibraryFunction {
public:
    // Runs the original on the replacement's own frame: same arguments, same levels.
    int call(lua_State* L) const { return original_.load(std::memory_order_acquire)(L); }

    // Puts `replacement` in place of the C function table[name] (the table at `table`) and
    // keeps that as the original. Does nothing when there is none or it is ours already.
    // The replacement gets the original's environment: the original runs on its frame and may
    // find its own things there (io's functions, the metatable of the handles they make).
    void replaceIn(lua_State* L, int table, const char* name, lua_CFunction replacement) {
        if (table < 0 && table > LUA_REGISTRYINDEX) table = lua_gettop(L) + table + 1;
        // A library's table has no metatable: raw access, with the name made a Lua string once.
        lua_pushstring(L, name);
        lua_pushvalue(L, -1);
        lua_rawget(L, table);
        if (replaceTop(L, replacement)) lua_rawset(L, table);
        else lua_pop(L, 1);
    }
    // The same for the C function table[index].
    void replaceAt(lua_State* L, int table, int index, lua_CFunction replacement) {
        if (table < 0 && table > LUA_REGISTRYINDEX) table = lua_gettop(L) + table + 1;
        lua_rawgeti(L, table, index);
        if (replaceTop(L, replacement)) lua_rawseti(L, table, index);
    }

private:
    // Given the original on top: true with the replacement in its place, to be stored; false
    // with nothing left pushed.
    bool replaceTop(lua_State* L, lua_CFunction replacement) {
        lua_CFunction original = lua_tocfunction(L, -1);
        if (!original || original == replacement) {
            lua_pop(L, 1);
            return false;
        }
        original_.store(original, std::memory_order_release);
        lua_pushcfunction(L, replacement);
        lua_getfenv(L, -2);
        lua_setfenv(L, -2);
        lua_replace(L, -2);
        return true;
    }

    std::atomic<lua_CFunction> original_{nullptr};
};

// The C function table[name] of the table at `table`, or null.
inline lua_CFunction cFunctionIn(lua_State* L, int table, const char* name) {
    lua_getfield(L, table, name);
    lua_CFunction function = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    return function;
}

// Puts replacements in place of io.<name> (the io library's table at `ioTable`) and of the file
// handles' method <name>.
inline void replaceInIoAndFiles(lua_State* L, int ioTable, const char* name, LibraryFunction& ofIo,
                                lua_CFunction ioReplacement, LibraryFunction& ofFiles, lua_CFunction fileReplacement) {
    ofIo.replaceIn(L, ioTable, name, ioReplacement);
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_FILEHANDLE);
    if (lua_istable(L, -1)) ofFiles.replaceIn(L, lua_gettop(L), name, fileReplacement);
    lua_pop(L, 1);
}

}  // namespace luajit
