// The module's primitives: the contract the host binds to. Each unpacks its arguments and hands
// over to the calls of LuaCalls.hpp.
#include <mutex>

#include "LuaCalls.hpp"
#include "LuaFunctions.hpp"
#include "LuaVm.hpp"
#include "runtime/core/Convert.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Module.hpp"

namespace {

luajit::LuaVm& vmOf(const rt::Dynamic& handle) {
    auto* vm = handle.as<luajit::LuaVm>();
    if (!vm) rt::throwError(rt::String("Invalid Lua VM handle"));
    return *vm;
}

// A list argument; an empty record counts as an empty list, null as none.
std::vector<rt::Dynamic> listOf(const rt::Dynamic& list, const char* what) {
    if (list.isNull()) return {};
    rt::Ref<rt::Array> array = rt::fromDynamic<rt::Ref<rt::Array>>(list);
    if (!array) rt::throwError(rt::String(what) + " must be a list");
    return array->items();
}

std::mutex globalHookLock;
rt::Dynamic globalHook;

}  // namespace

// The fourth argument is always false; it has no meaning here.
RT_PRIMITIVE(luajit_create, 4) { return rt::Dynamic(rt::make<luajit::LuaVm>(args[0], args[1], args[2])); }

RT_PRIMITIVE(luajit_load_libs, 2) {
    luajit::LuaVm& vm = vmOf(args[0]);
    std::vector<rt::String> names;
    for (const rt::Dynamic& name : listOf(args[1], "Lua library names"))
        names.push_back(rt::fromDynamic<rt::String>(name));
    luajit::loadLibs(vm, names);
    return rt::Dynamic();
}

RT_PRIMITIVE(luajit_load_context, 2) {
    luajit::loadContext(vmOf(args[0]), args[1]);
    return rt::Dynamic();
}

RT_PRIMITIVE(luajit_execute, 3) {
    return luajit::execute(vmOf(args[0]), rt::fromDynamic<rt::String>(args[1]), rt::fromDynamic<rt::String>(args[2]));
}

RT_PRIMITIVE(luajit_call_function, 3) {
    luajit::LuaVm& vm = vmOf(args[0]);
    rt::String name = rt::fromDynamic<rt::String>(args[1]);
    if (name.isNull()) rt::throwError(rt::String("Lua function name expected"));
    std::vector<rt::Dynamic> list = listOf(args[2], "Lua call arguments");
    return luajit::callGlobal(vm, name, rt::Args(list));
}

RT_PRIMITIVE(luajit_call_function_from_pointer, 3) {
    luajit::LuaVm& vm = vmOf(args[0]);
    const luajit::LuaFunctionRef* function = luajit::referenceOf(args[1]);
    if (!function) rt::throwError(rt::String("Lua function reference expected"));
    rt::Ref<const luajit::LuaFunctionRef> keep(function);
    std::vector<rt::Dynamic> list = listOf(args[2], "Lua call arguments");
    return luajit::callReference(vm, *function, rt::Args(list));
}

RT_PRIMITIVE(luajit_block, 1) {
    vmOf(args[0]).stop();
    return rt::Dynamic();
}

RT_PRIMITIVE(luajit_get_version, 0) { return rt::Dynamic(rt::String(LUAJIT_VERSION)); }

// Kept for whoever asks; no VM runs it (scripts get no process-wide hook).
RT_PRIMITIVE(luajit_set_global_hook, 1) {
    std::lock_guard<std::mutex> g(globalHookLock);
    globalHook = args[0];
    return rt::Dynamic();
}
