#pragma once
// The io library's file handles as the bridge reaches them: the handle's payload begins with its
// FILE* (null once closed).
#include <lua.hpp>

#include <cstdio>

namespace luajit {

// Keeps the library's io.open (given its table), which `pushClosedFileHandle` needs; false when
// the table has none.
bool keepLibraryOpen(lua_State* L, int ioTable);
// Pushes a new handle of the library's, closed until the bridge puts a stream of its own in the
// slot it returns; null (and nothing pushed) when none could be made.
std::FILE** pushClosedFileHandle(lua_State* L);

// The library's payload of a handle.
struct FileHandle {
    std::FILE* stream;
    unsigned type;  // its kind, and 4 for one that io.lines(name) opened and closes at the end
};

// The FILE* slot of the io library's handle at `index`; null for any other value.
inline std::FILE** fileSlotOf(lua_State* L, int index) {
    if (!lua_isuserdata(L, index) || !lua_getmetatable(L, index)) return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_FILEHANDLE);
    const bool isFile = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return isFile ? &static_cast<FileHandle*>(lua_touserdata(L, index))->stream : nullptr;
}

// True for a handle that io.lines(name) opened: its loop closes it at the end.
inline bool closesAfterLines(lua_State* L, int index) {
    std::FILE** slot = fileSlotOf(L, index);
    return slot && (reinterpret_cast<FileHandle*>(slot)->type & 4u) != 0;
}

// The stream of the handle at `index`; null for a closed handle and any other value.
inline std::FILE* fileOf(lua_State* L, int index) {
    std::FILE** slot = fileSlotOf(L, index);
    return slot ? *slot : nullptr;
}

// The stream of the default input or output as the library's io.input or io.output (`getter`,
// called without arguments) gives it; null when it is closed.
inline std::FILE* defaultStream(lua_State* L, lua_CFunction getter) {
    lua_pushcfunction(L, getter);
    lua_call(L, 0, 1);
    std::FILE* f = fileOf(L, -1);
    lua_pop(L, 1);
    return f;
}

}  // namespace luajit
