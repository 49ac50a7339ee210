#pragma once
// require looks for a module's file by trying each name on the path, and the package library's
// try opens the file, which for a FIFO waits for a writer that may never come. Here the tries
// never wait: package.searchpath finds a FIFO as it would find it once written to (the Lua file
// searcher then loads it stop-aware), and the C library searchers fail on one at once, as its
// load could only fail after the wait.
#include <lua.hpp>

namespace luajit {

// Given the package library's table.
void stopAwareModuleSearch(lua_State* L, int packageTable);

}  // namespace luajit
