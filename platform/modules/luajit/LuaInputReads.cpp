#include "LuaInputReads.hpp"

#include <atomic>
#include <cstdio>

#include "LuaLibraryWraps.hpp"
#include "LuaVm.hpp"
#include "runtime/io/InputWait.hpp"

namespace luajit {

namespace {

LibraryFunction ioRead, fileRead, ioLines, fileLines;
std::atomic<lua_CFunction> ioInput{nullptr};  // the library's io.input, the same in every state

// The library's file handle begins with its FILE* (null once closed).
std::FILE* fileOf(lua_State* L, int index) {
    if (!lua_isuserdata(L, index) || !lua_getmetatable(L, index)) return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_FILEHANDLE);
    const bool isFile = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return isFile ? *static_cast<std::FILE**>(lua_touserdata(L, index)) : nullptr;
}

// Raises the stop on a stopped VM; no C++ object is alive when it does.
void waitForInputOf(lua_State* L, std::FILE* f) {
    bool stopped = false;
    try {
        rt::io::waitForInput(f);
    } catch (...) {
        stopped = true;
    }
    if (!stopped) return;
    lua_pushstring(L, kStoppedMessage);
    lua_error(L);
}

int ioReadEntry(lua_State* L) {
    // The default input, as io.input() gives it.
    const int top = lua_gettop(L);
    lua_pushcfunction(L, ioInput.load(std::memory_order_acquire));
    lua_call(L, 0, 1);
    std::FILE* f = fileOf(L, -1);
    lua_settop(L, top);
    waitForInputOf(L, f);
    return ioRead.call(L);
}

int fileReadEntry(lua_State* L) {
    waitForInputOf(L, fileOf(L, 1));
    return fileRead.call(L);
}

// The library's line iterator, with the file as its first upvalue, waited for before each step.
int linesStep(lua_State* L) {
    lua_settop(L, 0);  // the loop's state and control value: the iterator takes none
    lua_pushvalue(L, lua_upvalueindex(1));
    std::FILE* f = nullptr;
    if (lua_getupvalue(L, -1, 1)) {
        f = fileOf(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    waitForInputOf(L, f);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L);
}

template <LibraryFunction& original>
int linesEntry(lua_State* L) {
    const int results = original.call(L);
    if (results != 1 || !lua_iscfunction(L, -1)) return results;
    lua_pushcclosure(L, linesStep, 1);
    return 1;
}

}  // namespace

void stopAwareInputReads(lua_State* L, int ioTable) {
    lua_getfield(L, ioTable, "input");
    lua_CFunction input = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (!input) return;
    ioInput.store(input, std::memory_order_release);
    ioRead.replaceIn(L, ioTable, "read", ioReadEntry);
    ioLines.replaceIn(L, ioTable, "lines", linesEntry<ioLines>);
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_FILEHANDLE);
    if (lua_istable(L, -1)) {
        fileRead.replaceIn(L, lua_gettop(L), "read", fileReadEntry);
        fileLines.replaceIn(L, lua_gettop(L), "lines", linesEntry<fileLines>);
    }
    lua_pop(L, 1);
}

}  // namespace luajit
