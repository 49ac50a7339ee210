// One call from the host into a VM: our binding's call of a global Lua function (the VM's lock,
// the calling thread's Lua thread, the protected call, the argument and the result) side by side
// with the same call through the plain Lua C API.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdlib>

#include "lua/LuaJIT.hpp"

using kestrin::LuaJIT;

namespace {

const char* const kFunctions = "function plusOne(n) return n + 1 end";

void BM_CallFromHost_Bridge(benchmark::State& state) {
    auto vm = rt::make<LuaJIT>(rt::Dynamic());
    vm->loadLibs(rt::makeArray({"base"}));
    vm->execute(kFunctions, "bench");
    rt::String name("plusOne");
    auto args = rt::makeArray({41});
    for (auto _ : state) benchmark::DoNotOptimize(vm->call(name, args));
    vm->terminate();
}

void BM_CallFromHost_Baseline(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    lua_pushcfunction(L, luaopen_base);
    lua_call(L, 0, 0);
    if (luaL_dostring(L, kFunctions) != 0) std::abort();
    for (auto _ : state) {
        lua_getglobal(L, "plusOne");
        lua_pushinteger(L, 41);
        if (lua_pcall(L, 1, 1, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}

BENCHMARK(BM_CallFromHost_Bridge);
BENCHMARK(BM_CallFromHost_Baseline);

// The bench lives outside the player's folder: point the module search at the built module
// before any benchmark runs.
[[maybe_unused]] const int modulePathSet = setenv("KESTRIN_MODULE_PATH", KESTRIN_MODULE_DIR, 0);

}  // namespace
