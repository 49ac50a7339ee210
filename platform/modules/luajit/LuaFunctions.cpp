/*
 * Carries functions between the host runtime and a Lua VM by reference. A host function is pushed
 * as a C closure whose one upvalue is a userdata box that retains it; the box's __gc releases it,
 * and hostFunctionEntry converts the arguments, calls it under guarded and pushes the result. A
 * Lua function going out is pinned with luaL_ref and given an id from a weak-keyed registry table,
 * so references to it compare equal. openFunctions must run first, since pushing and converting
 * both read its registry entries.
 */
#include "LuaFunctions.hpp"

#include <typeinfo>

#include "LuaCalls.hpp"
#include "LuaErrorPosition.hpp"
#include "LuaProtect.hpp"
#include "LuaRegistry.hpp"
#include "LuaValues.hpp"
#include "LuaVm.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/ScriptConversion.hpp"

namespace luajit {

namespace {

// Told by its exact type (the class is final): every host function that goes to Lua asks.
const LuaFunctionRef* asReference(const rt::Object* identity) {
    return identity && typeid(*identity) == typeid(LuaFunctionRef) ? static_cast<const LuaFunctionRef*>(identity)
                                                                   : nullptr;
}

// Upvalue of a host function's closure: the box that retains the function. `self` points at the
// box itself, so that anything else in its place is told apart.
struct FunctionBox {
    const FunctionBox* self;
    // Owned reference, retained by pushFunction; null once the box has been collected.
    rt::Function* function;
};

FunctionBox* functionBoxOf(lua_State* L, int index) {
    auto* box = static_cast<FunctionBox*>(lua_touserdata(L, index));
    return box && box->self == box ? box : nullptr;
}

int collectFunctionBox(lua_State* L) {
    FunctionBox* box = functionBoxOf(L, 1);
    if (box && box->function) {
        rt::Function* function = box->function;
        // Nulled before release, so a second run of __gc does nothing and a later call through the
        // closure throws "Host function released" instead of using a freed function.
        box->function = nullptr;
        function->release();
    }
    return 0;
}

// A table function knows its parameters but not the name it was reached by: a TypeError that
// names no function gets the name of the call, as Lua's own "bad argument" does.
[[noreturn]] void rethrowNamedByCall(lua_State* L, const rt::ConversionError& error) {
    const std::string_view text = error.what(), unnamed = "TypeError: ";
    lua_Debug call{};
    // Only these two prefixes count as unnamed: "TypeError: argument 2 must be a number", reached
    // as obj.move, is thrown again as "TypeError: move: argument 2 must be a number"; level 0 is
    // this running C function.
    const bool anonymous = text.starts_with("TypeError: argument ") || text.starts_with("TypeError: the value");
    if (!anonymous || !lua_getstack(L, 0, &call) || !lua_getinfo(L, "n", &call) || !call.name) throw error;
    rt::throwError(rt::String(std::string(unnamed) + call.name + ": " + std::string(text.substr(unnamed.size()))));
}

int hostFunctionEntry(lua_State* L) {
    FunctionBox* box = functionBoxOf(L, lua_upvalueindex(1));
    if (!box) return raiseWithPosition(L, "Host function expected");
    const int first = calledOnLibTable(L) ? 2 : 1;
    int n = guarded(L, [&](LuaVm& vm) {
        // The local Ref keeps the function alive for the whole call.
        rt::Ref<rt::Function> function(box->function);
        if (!function) rt::throwError(rt::String("Host function released"));
        ArgList args(L, vm, first, lua_gettop(L));
        rt::Dynamic result;
        try {
            result = function->call(args.view());
        } catch (const rt::ConversionError& error) {
            rethrowNamedByCall(L, error);
        }
        pushValue(L, vm, result);
        return 1;
    });
    // A negative count from guarded raises the value on top of the stack.
    return n < 0 ? lua_error(L) : n;
}

}  // namespace

LuaFunctionRef::LuaFunctionRef(LuaVm& vm, int ref, double id) : rt::Function(kVariadic), vm_(&vm), ref_(ref), id_(id) {}

// The VM Ref keeps the VM alive until this slot goes back to it.
LuaFunctionRef::~LuaFunctionRef() { vm_->releaseRef(ref_); }

rt::Dynamic LuaFunctionRef::call(rt::Args args) { return callReference(*vm_, *this, args); }

bool LuaFunctionRef::sameIdentity(const rt::Function& other) const {
    const LuaFunctionRef* ref = asReference(other.identity());
    // Compared by id, not slot: each luaFunctionToHost call takes a new luaL_ref slot but reuses
    // the id.
    return ref && ref->vm_ == vm_ && ref->id_ == id_;
}

const LuaFunctionRef* referenceOf(const rt::Dynamic& value) {
    auto* function = value.as<rt::Function>();
    return function ? asReference(function->identity()) : nullptr;
}

void pushFunction(lua_State* L, LuaVm& vm, rt::Function* function) {
    // A Lua function of this VM that went out to the host comes back as itself.
    if (const LuaFunctionRef* ref = asReference(function->identity()); ref && &ref->vm() == &vm) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref->ref());
        return;
    }
    luaL_checkstack(L, 4, "host function");
    auto* box = static_cast<FunctionBox*>(lua_newuserdata(L, sizeof(FunctionBox)));
    // The function is stored and retained only after the metatable is set, so the __gc that
    // releases it is already attached.
    box->self = box;
    box->function = nullptr;
    pushRegistryEntry(L, registry::functionBoxMeta);
    lua_setmetatable(L, -2);
    box->function = function;
    function->retain();
    lua_pushcclosure(L, hostFunctionEntry, 1);
    recordIdentity(L, function);
}

rt::Function* hostFunctionAt(lua_State* L, int index) {
    if (lua_tocfunction(L, index) != hostFunctionEntry) return nullptr;
    lua_getupvalue(L, index, 1);
    FunctionBox* box = functionBoxOf(L, -1);
    lua_pop(L, 1);
    return box ? box->function : nullptr;
}

rt::Dynamic luaFunctionToHost(lua_State* L, LuaVm& vm, int index) {
    // Relative indices become absolute because the pushes below shift the stack: -1 with top 5
    // becomes 5; pseudo-indices stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    luaL_checkstack(L, 4, "function reference");
    pushRegistryEntry(L, registry::functionIds);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    double id = lua_tonumber(L, -1);
    lua_pop(L, 1);
    // lua_tonumber gives 0 for the nil of an unseen function, so it gets a new id.
    if (id == 0) {
        id = double(vm.nextFunctionId());
        lua_pushvalue(L, index);
        lua_pushnumber(L, id);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    lua_pushvalue(L, index);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    auto reference = rt::make<LuaFunctionRef>(vm, ref, id);
    // Without a factory in the host callback, the host gets the bare reference.
    if (rt::Ref<rt::Function> factory = vm.hostCallback().ref<rt::Function>()) return (*factory)(reference);
    return rt::Dynamic(reference);
}

void openFunctions(lua_State* L) {
    // Weak keys let an id entry go once its function is collected.
    pushWeakTable(L, "k");
    setRegistryEntry(L, registry::functionIds);

    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, collectFunctionBox);
    lua_setfield(L, -2, "__gc");
    // getmetatable on a box then gives false instead of the table that holds __gc.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    setRegistryEntry(L, registry::functionBoxMeta);
}

}  // namespace luajit
