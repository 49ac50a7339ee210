#include "LuaStreamWrites.hpp"

#include <atomic>
#include <cstdio>

#include "LuaFileHandles.hpp"
#include "LuaLibraryWraps.hpp"

namespace luajit {

namespace {

LibraryFunction ioWrite, fileWrite;
std::atomic<lua_CFunction> ioOutput{nullptr};  // the library's io.output, the same in every state

// Streams of the bridge's own have no descriptor.
bool waitsInItsWrites(std::FILE* f) { return f && fileno(f) < 0; }

// The numbers from `first` on, replaced by their text (the library's "%.14g").
void numbersAsText(lua_State* L, int first) {
    for (int i = first; i <= lua_gettop(L); ++i)
        if (lua_type(L, i) == LUA_TNUMBER) lua_tolstring(L, i, nullptr);
}

int fileWriteEntry(lua_State* L) {
    if (waitsInItsWrites(fileOf(L, 1))) numbersAsText(L, 2);
    return fileWrite.call(L);
}

int ioWriteEntry(lua_State* L) {
    if (waitsInItsWrites(defaultStream(L, ioOutput.load(std::memory_order_acquire)))) numbersAsText(L, 1);
    return ioWrite.call(L);
}

}  // namespace

void numbersWrittenAsText(lua_State* L, int ioTable) {
    lua_CFunction output = cFunctionIn(L, ioTable, "output");
    if (!output) return;
    ioOutput.store(output, std::memory_order_release);
    replaceInIoAndFiles(L, ioTable, "write", ioWrite, ioWriteEntry, fileWrite, fileWriteEntry);
}

}  // namespace luajit
