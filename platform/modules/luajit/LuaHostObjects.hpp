#pragma once
// Host objects in Lua: one full userdata per object per VM, with one metatable per class whose
// __index / __newindex reach the class's members by name.
#include <lua.hpp>

#include "runtime/core/Object.hpp"

namespace luajit {

class LuaVm;

// Pushes a new userdata for an object that is not in this VM yet (pushValue finds those that are).
void pushNewHostObject(lua_State* L, LuaVm& vm, rt::Object* object);
// The host object a Lua value holds, or null when it is none of ours.
rt::Object* hostObjectAt(lua_State* L, int index);
// The same for an object the calling thread hands to the host: one this thread may not use
// (runtime/core/ThreadUse) is an error.
rt::Object* hostObjectForUse(lua_State* L, int index);

// Part of openBridge.
void openHostObjects(lua_State* L);

}  // namespace luajit
