#pragma once
// The bridge's own tables in a state's registry, found by the addresses of these keys.
#include <lua.hpp>

#include <cstdint>

namespace luajit {

namespace registry {
// Weak-valued: host object or host function address (pushAddressKey) -> its one userdata or
// closure in this VM.
inline const char identity = 0;
// Class address -> the metatable of its objects.
inline const char classMetatables = 0;
// Weak-keyed: Lua function -> the number that tells its references apart.
inline const char functionIds = 0;
// Metatable of the boxes that hold host functions.
inline const char functionBoxMeta = 0;
// Weak-keyed: table made from a host array with nulls or none -> {its length, its last item}.
inline const char arrayShapes = 0;
// Metatable of class bindings {_, new}: names the binding lacks are read from its class object.
inline const char bindingMeta = 0;
// Weak-keyed: table not yet filled from its host record -> that record (light userdata).
inline const char lazySources = 0;
// Metatable of those tables.
inline const char lazyMeta = 0;
}  // namespace registry

// The registry's keys, and any other key made of an address: a number, which LuaJIT hashes at
// once where a light userdata is first mapped to its memory segment. Addresses are below 2^53,
// so exact, and far above the registry's reference numbers.
inline void pushAddressKey(lua_State* L, const void* address) {
    lua_pushnumber(L, lua_Number(reinterpret_cast<uintptr_t>(address)));
}

inline void pushKey(lua_State* L, const char& key) { pushAddressKey(L, &key); }

// Pushes the registry's entry under `key`.
inline void pushRegistryEntry(lua_State* L, const char& key) {
    pushKey(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Pops the value on top into the registry under `key`.
inline void setRegistryEntry(lua_State* L, const char& key) {
    pushKey(L, key);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes a new table whose keys ("k") or values ("v") do not keep their objects alive, with room
// for `size` entries.
inline void pushWeakTable(lua_State* L, const char* mode, int size = 0) {
    lua_createtable(L, 0, size);
    lua_createtable(L, 0, 1);
    lua_pushstring(L, mode);
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
}

// Pushes the one userdata or closure of `address` in this VM and returns true, or pushes nothing.
inline bool pushIdentity(lua_State* L, const void* address) {
    pushRegistryEntry(L, registry::identity);
    pushAddressKey(L, address);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2);
    return true;
}

// Records the value on top as the one of `address`; the value stays on top.
inline void recordIdentity(lua_State* L, const void* address) {
    pushRegistryEntry(L, registry::identity);
    pushAddressKey(L, address);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Makes the bridge's registry tables in a fresh state (run under lua_cpcall).
int openBridge(lua_State* L);

}  // namespace luajit
