// What Lib.Media costs a session: building its tree (102 records, 65 functions, 256 constants)
// and handing it to a VM, side by side with the same VM given a one-record table.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "lua/LuaJIT.hpp"
#include "lua/api/media/LuaMedia.hpp"

using kestrin::LuaJIT;
using kestrin::lua::LuaMedia;

namespace {

void BM_MediaTable_Build(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LuaMedia::getDeclaration(nullptr, nullptr));
}

void installInVm(benchmark::State& state, bool media) {
    auto vm = rt::make<LuaJIT>(rt::Dynamic());
    vm->loadLibs(rt::makeArray({"base"}));
    for (auto _ : state) {
        rt::Dynamic table = media ? rt::Dynamic(LuaMedia::getDeclaration(nullptr, nullptr))
                                  : rt::Dynamic(rt::makeAnon({{"stage", rt::Dynamic()}}));
        vm->setVars(rt::Dynamic(rt::makeAnon({{"Lib", rt::Dynamic(rt::makeAnon({{"Media", table}}))}})));
    }
    vm->terminate();
}

void BM_MediaTable_BuildAndInstall(benchmark::State& state) { installInVm(state, true); }
void BM_MediaTable_Baseline_OneRecord(benchmark::State& state) { installInVm(state, false); }

BENCHMARK(BM_MediaTable_Build);
BENCHMARK(BM_MediaTable_BuildAndInstall);
BENCHMARK(BM_MediaTable_Baseline_OneRecord);

[[maybe_unused]] const int modulePathSet = setenv("KESTRIN_MODULE_PATH", KESTRIN_MODULE_DIR, 0);

}  // namespace
