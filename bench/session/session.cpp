// One web-style session's whole life: made, armed and run with an empty script, terminated;
// beside it a bare LuaJIT state that opens the same libraries and runs the same empty chunk. A
// thousand script threads made and ended stand beside a thousand bare threads doing the same.
// Further rows run a script that enumerates Lib (which lists every table and builds none), one
// that uses every table once (which builds them all) and one per table. The split rows time each
// step of the session on its own.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lua/ApiTables.hpp"
#include "lua/DefaultLuaVars.hpp"
#include "lua/LuaJIT.hpp"
#include "lua/LuaManager.hpp"
#include "support/RatioReporter.hpp"

using kestrin::lua::DefaultLuaVars;
using kestrin::lua::LuaManager;
using kestrin::lua::LuaSession;

namespace {

rt::Dynamic quietLog() {
    static const rt::Dynamic fn(rt::makeFunction(2, [](rt::Args) { return rt::Dynamic(); }));
    return fn;
}

rt::Ref<LuaSession> makeWebStyle(LuaManager& manager) {
    return manager.makeLuaInstance(LuaManager::luaWebSessions(), rt::String("page.lua"), false, rt::Dynamic(),
                                   quietLog(), rt::Dynamic(), kestrin::lua::makeProjectTable());
}

using Clock = std::chrono::steady_clock;

double us(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

void runCycles(benchmark::State& state, const char* script) {
    auto manager = rt::make<LuaManager>();
    const rt::String text(script);
    for (auto _ : state) {
        auto session = makeWebStyle(*manager);
        manager->runLuaInstance(text, session);
        manager->terminateLuaInstance(session);
    }
}

void BM_SessionCycle_Session(benchmark::State& state) { runCycles(state, ""); }

// The same cycle with a script that enumerates Lib.
void BM_SessionEveryTable_Session(benchmark::State& state) { runCycles(state, "for _ in pairs(Lib) do end"); }

// The same cycle with a script that builds every table, by reading a member of each.
void BM_SessionEveryTableBuilt_Session(benchmark::State& state) {
    runCycles(state, "for _, t in pairs(Lib) do local _ = next(t) end");
}

void BM_SessionCycle_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_dostring(L, "") != 0) std::abort();
        lua_close(L);
    }
}

// Each step of the cycle timed apart, in microseconds per cycle.
void BM_SessionSplit(benchmark::State& state) {
    auto manager = rt::make<LuaManager>();
    const rt::String empty("");
    double make = 0, tables = 0, run = 0, end = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto session = makeWebStyle(*manager);
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(DefaultLuaVars::getNME(*manager, *session));
        auto t2 = Clock::now();
        manager->runLuaInstance(empty, session);
        auto t3 = Clock::now();
        manager->terminateLuaInstance(session);
        auto t4 = Clock::now();
        make += us(t0, t1), tables += us(t1, t2), run += us(t2, t3), end += us(t3, t4);
    }
    const double n = double(state.iterations());
    state.counters["make_us"] = make / n;
    state.counters["Lib_tables_us"] = tables / n;
    state.counters["arm_and_run_us"] = run / n;
    state.counters["terminate_us"] = end / n;
}

// A thousand script threads made at once by a session and ended (their script returns), beside a
// thousand bare threads that each open a LuaJIT state with the same libraries and run the same
// empty chunk.
void BM_ThreadCycle_Session(benchmark::State& state) {
    auto manager = rt::make<LuaManager>();
    auto parent = makeWebStyle(*manager);
    manager->runLuaInstance(rt::String(""), parent);
    const rt::Dynamic empty(rt::String(""));
    auto listed = [&] {
        std::lock_guard<rt::Mutex> g(LuaManager::lock());
        return parent->threads->length();
    };
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) manager->startScriptThread(parent, empty);
        while (listed() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    manager->terminateLuaInstance(parent);
}

void BM_ThreadCycle_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::thread> threads;
        threads.reserve(1000);
        for (int i = 0; i < 1000; ++i)
            threads.emplace_back([] {
                lua_State* L = luaL_newstate();
                luaL_openlibs(L);
                if (luaL_dostring(L, "") != 0) std::abort();
                lua_close(L);
            });
        for (std::thread& t : threads) t.join();
    }
}

BENCHMARK(BM_SessionCycle_Session);
BENCHMARK(BM_SessionCycle_Baseline);
BENCHMARK(BM_SessionEveryTable_Session);
BENCHMARK(BM_SessionEveryTableBuilt_Session);
BENCHMARK(BM_SessionSplit);
BENCHMARK(BM_ThreadCycle_Session)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThreadCycle_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// One table built in the cycle, by reading its first member, per table: which tables cost.
[[maybe_unused]] const bool perTableRows = [] {
    for (const char* key : kestrin::lua::kApiTableOrder) {
        const std::string script = std::string("local _ = next(Lib.") + key + ")";
        benchmark::RegisterBenchmark((std::string("BM_SessionOneTableBuilt/") + key).c_str(),
                                     [script](benchmark::State& s) { runCycles(s, script.c_str()); });
    }
    return true;
}();

[[maybe_unused]] const int modulePathSet = setenv("KESTRIN_MODULE_PATH", KESTRIN_MODULE_DIR, 0);

// The ratios against the bare state, and the cycle that builds every table over the empty one in
// CPU time (medians with repetitions), the figure the tables' cost is judged by.
class SessionReporter : public bench::RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!(median || run.run_type == Run::RT_Iteration) || run.iterations == 0 || run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            double* into = name == "BM_SessionCycle_Session"             ? &empty_
                           : name == "BM_SessionEveryTableBuilt_Session" ? &built_
                                                                         : nullptr;
            if (into && (median || *into == 0)) *into = run.cpu_accumulated_time / double(run.iterations);
        }
    }
    void Finalize() override {
        if (empty_ > 0 && built_ > 0)
            std::printf("ratio every table built / empty cycle (CPU) = %.2fx\n", built_ / empty_);
        RatioReporter::Finalize();
    }

private:
    double empty_ = 0, built_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SessionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
