#pragma once
// Values between Lua and the host. Records and arrays cross by copy, functions and host objects by
// reference, and each comes back as the very value that went in.
#include <lua.hpp>

#include <vector>

#include "runtime/core/Containers.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/core/ValueNesting.hpp"

namespace luajit {

class LuaVm;

// Nesting deeper than this (a cycle, as a rule) fails with an error instead of recursing on.
constexpr int kMaxNesting = rt::kMaxValueNesting;

// Both may throw host errors and raise Lua errors: call them under `guarded`.
inline void pushValue(lua_State* L, LuaVm& vm, const rt::Dynamic& value, int depth = 0);
rt::Dynamic toHost(lua_State* L, LuaVm& vm, int index, int depth = 0);

// Strings and objects: the part of pushValue that is not inline.
void pushHeldValue(lua_State* L, LuaVm& vm, const rt::Dynamic& value, int depth);

// Scalars inline: what member reads and calls give back, mostly.
inline void pushValue(lua_State* L, LuaVm& vm, const rt::Dynamic& value, int depth) {
    switch (value.type()) {
        case rt::Dynamic::Type::Null:
            lua_pushnil(L);
            return;
        case rt::Dynamic::Type::Bool:
            lua_pushboolean(L, value.asBool());
            return;
        case rt::Dynamic::Type::Int:
        case rt::Dynamic::Type::Int64:
        case rt::Dynamic::Type::Float:
            lua_pushnumber(L, value.asFloat());
            return;
        default:
            pushHeldValue(L, vm, value, depth);
    }
}

// Whether a record is a class binding {_, new}, which reads what it lacks from its class.
bool isBinding(const rt::Anon& record);

// Whether the call running at level 0 is a colon call on a table of Lib (a namespace or a class
// binding) at slot 1: `Lib.Str:trim(s)`, `Sprite:new()`, `Json:parse(text)` pass that table
// first, which the function would take for its first argument; the caller meant the dot call.
bool calledOnLibTable(lua_State* L);

// A table key as a field name: strings as they are, numbers as their text, booleans as "true" /
// "false"; the null string for keys of other kinds.
rt::String keyText(lua_State* L, int index);

// The Lua values at stack slots first..last as host arguments, without allocating for few.
class ArgList {
public:
    ArgList(lua_State* L, LuaVm& vm, int first, int last);
    ~ArgList();
    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;
    rt::Args view() const { return {data_, size_}; }

private:
    void destroyInline();
    static constexpr size_t kInline = 8;
    // Only the values given are made and destroyed: this is on every call from Lua.
    alignas(rt::Dynamic) unsigned char inline_[kInline * sizeof(rt::Dynamic)];
    std::vector<rt::Dynamic> heap_;
    rt::Dynamic* data_;
    size_t size_ = 0;
};

}  // namespace luajit
