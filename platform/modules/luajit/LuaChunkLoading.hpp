#pragma once
// Scripts load text only. LuaJIT does not verify bytecode, and a malformed binary chunk takes the
// process down; the only binary chunk is the host's own bootstrap (see LuaCalls' execute), dumped
// by this build.
#include <lua.hpp>

namespace luajit {

// luaL_loadbuffer for the host's chunks: text only unless `binary`; a binary one refused fails
// with a message that says so.
int loadHostChunk(lua_State* L, const char* data, size_t length, const char* name, bool binary);

// Given the base library's table: load, loadstring, loadfile and dofile refuse binary chunks.
void loadTextOnly(lua_State* L, int baseTable);
// Given the package library's table: require's file searcher loads Lua files as text only.
void requireTextOnly(lua_State* L, int packageTable);

}  // namespace luajit
