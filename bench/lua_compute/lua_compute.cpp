// Compute-bound scripts in the player's VM (through the binding, with the libraries the player
// opens) side by side with the `luajit` command running the same files. Each iteration calls the
// script's function once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "LuaCommand.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/Error.hpp"
#include "support/RatioReporter.hpp"

using kestrin::LuaJIT;

namespace {

std::string scriptPath(const char* name) { return std::string(KESTRIN_LUA_SCRIPTS "/") + name + ".lua"; }

void runPlayer(benchmark::State& state, const char* name) {
    std::ifstream in(scriptPath(name));
    std::ostringstream text;
    text << in.rdbuf();
    try {
        auto vm = rt::make<LuaJIT>(rt::Dynamic());
        vm->loadLibs(rt::makeArray({"base", "debug", "io", "math", "os", "package", "string", "table", "bit"}));
        vm->execute(rt::String("run = (function()\n" + text.str() + "\nend)()"), rt::String(name));
        auto args = rt::makeArray();
        for (auto _ : state) benchmark::DoNotOptimize(vm->call("run", args));
        vm->terminate();
    } catch (...) {
        state.SkipWithError(rt::describeCurrentException().str().c_str());
    }
}

void runCommand(benchmark::State& state, const char* name) {
    LuaCommand command(KESTRIN_LUAJIT_COMMAND, scriptPath(name));
    for (auto _ : state)
        if (!command.run()) break;
    if (!command.error().empty()) state.SkipWithError(command.error().c_str());
}

#define COMPUTE_CASE(Name, file)                                                 \
    void BM_##Name##_Player(benchmark::State& s) { runPlayer(s, file); }         \
    void BM_##Name##_Command(benchmark::State& s) { runCommand(s, file); }       \
    BENCHMARK(BM_##Name##_Player)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK(BM_##Name##_Command)->Unit(benchmark::kMillisecond)->UseRealTime();

COMPUTE_CASE(Fib, "fib")
COMPUTE_CASE(NumericLoop, "numeric")
COMPUTE_CASE(NBody, "nbody")
COMPUTE_CASE(StringBuilding, "strings")
COMPUTE_CASE(Tables, "tables")

}  // namespace

// The bench lives outside the player's folder: point the module search at the built module.
int main(int argc, char** argv) {
    setenv("KESTRIN_MODULE_PATH", KESTRIN_MODULE_DIR, 0);
    return bench::runWithRatios(argc, argv, "Command");
}
