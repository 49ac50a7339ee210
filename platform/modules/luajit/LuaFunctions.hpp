#pragma once
// Functions across the bridge, by reference both ways: a host function becomes a C closure over
// it; a Lua function becomes a reference object that the VM's host callback turns into a host
// function. Each goes back as the very function that came.
#include <lua.hpp>

#include "runtime/core/Function.hpp"

namespace luajit {

class LuaVm;

// A Lua function held for the host. References to one function of one VM are equal.
class LuaFunctionRef final : public rt::Function {
public:
    LuaFunctionRef(LuaVm& vm, int ref, double id);
    ~LuaFunctionRef() override;
    rt::Dynamic call(rt::Args args) override;
    bool sameIdentity(const rt::Function& other) const override;
    rt::String toString() const override { return rt::String("#function"); }

    LuaVm& vm() const { return *vm_; }
    int ref() const { return ref_; }

private:
    rt::Ref<LuaVm> vm_;
    int ref_;  // registry slot that keeps the function
    double id_;  // the same for every reference to the same function
};

// The Lua function reference a host value stands for (the reference itself or a host function
// whose identity is one), or null.
const LuaFunctionRef* referenceOf(const rt::Dynamic& value);

// A host function that has no closure in this VM yet (the caller looked it up: pushIdentity).
void pushFunction(lua_State* L, LuaVm& vm, rt::Function* function);
// The host function behind one of our closures, or null.
rt::Function* hostFunctionAt(lua_State* L, int index);
// A Lua function as a host value: what the VM's host callback makes of its reference.
rt::Dynamic luaFunctionToHost(lua_State* L, LuaVm& vm, int index);

// Part of openBridge.
void openFunctions(lua_State* L);

}  // namespace luajit
