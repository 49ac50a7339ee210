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
        lua_getfield(L, table, name);
        lua_CFunction original = lua_tocfunction(L, -1);
        if (!original || original == replacement) {
            lua_pop(L, 1);
            return;
        }
        original_.store(original, std::memory_order_release);
        lua_pushcfunction(L, replacement);
        lua_getfenv(L, -2);
        lua_setfenv(L, -2);
        lua_setfield(L, table, name);
        lua_pop(L, 1);
    }

private:
    std::atomic<lua_CFunction> original_{nullptr};
};

}  // namespace luajit
