#pragma once
// Host records read field by field (rt::LazyRecord, and the namespaces and class bindings inside
// one): an empty table whose metatable makes each field on its first read and keeps it. `__next`
// of that metatable walks the fields in the record's order, making each as it comes to it (and
// keeping the tables among them); `__fill` makes the rest at once, for pairs, and gives a filled
// binding the metatable of every binding; the host reading such a table fills it first. A
// LazyRecord whose source gives its names first is read without making its record: each read
// makes the one field it reads (LazyRecord::fieldAt).
#include <lua.hpp>

#include "runtime/core/Object.hpp"

namespace luajit {

class LuaVm;

// `source` is an rt::LazyRecord or an rt::Anon. Call under `guarded`.
void pushLazyTable(lua_State* L, LuaVm& vm, rt::Object* source);
// For a run of lazy tables (a record of many): pushes their metatable and their sources' table,
// two slots that pushLazyTableBeside then reads at `places` instead of the registry.
void pushLazyPlaces(lua_State* L);
void pushLazyTableBeside(lua_State* L, LuaVm& vm, rt::Object* source, int places);
// Makes every field of the table at `index` when it is one of those; others are left alone.
void fillLazyTable(lua_State* L, LuaVm& vm, int index);

// Part of openBridge.
void openLazyTables(lua_State* L);

}  // namespace luajit
