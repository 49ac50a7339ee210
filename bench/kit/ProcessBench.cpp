// Whole runs of the player, headless, timed from outside as processes (wall time, CPU time and
// peak memory from the kernel's accounting of the finished child):
//  - start-up: examples/hello for one frame, beside a bare LuaJIT process printing the same
//    line (the least a Lua program's start can cost); run with --benchmark_repetitions=20 for
//    the median of 20;
//  - idle: a still stage (bench/kit/still) for 5 s, as a share of one core: the CPU time of a
//    5 s run less that of a run of a few frames, over the difference of their wall times.
// The kernel's peak of a spawned child counts from the spawn, when it still shares this
// process's memory: it never reads below this benchmark's own (about 22 MB, the baseline's row).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ProcessCost {
    double wallSeconds = 0, cpuSeconds = 0, peakMiB = 0;
    int status = -1;
};

ProcessCost runProcess(std::vector<std::string> argv, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    auto pointers = [](std::vector<std::string>& v) {
        std::vector<char*> p;
        for (auto& s : v) p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    };
    auto args = pointers(argv), envp = pointers(env);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    ProcessCost cost;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), envp.data()) == 0) {
        rusage usage{};
        wait4(pid, &cost.status, 0, &usage);
        cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cost.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        cost.peakMiB = double(usage.ru_maxrss) / 1024;
    }
    posix_spawn_file_actions_destroy(&quiet);
    return cost;
}

const std::string kPlayer = std::string(KESTRIN_BIN_DIR) + "/kestrin";
const std::string kSource = KESTRIN_SOURCE_DIR;

void report(benchmark::State& state, const ProcessCost& c) {
    if (c.status != 0) state.SkipWithError("the process failed");
    state.SetIterationTime(c.wallSeconds);
    state.counters["cpu_ms"] = c.cpuSeconds * 1000;
    state.counters["peak_MiB"] = c.peakMiB;
}

void Startup_hello(benchmark::State& state) {
    for (auto _ : state)
        report(state, runProcess({kPlayer, kSource + "/examples/hello"}, {"KESTRIN_HEADLESS=1", "KESTRIN_FRAMES=1"}));
}

void Startup_baseline(benchmark::State& state) {
    for (auto _ : state) report(state, runProcess({"/usr/bin/luajit", "-e", "print('Hello from the player')"}, {}));
}

void StillStageIdle(benchmark::State& state) {
    const std::string bundle = kSource + "/bench/kit/still";
    for (auto _ : state) {
        const ProcessCost brief = runProcess({kPlayer, bundle}, {"KESTRIN_HEADLESS=1", "KESTRIN_FRAMES=10"});
        const ProcessCost still = runProcess({kPlayer, bundle}, {"KESTRIN_HEADLESS=1", "KESTRIN_FRAMES=310"});
        if (brief.status != 0 || still.status != 0) state.SkipWithError("the process failed");
        state.SetIterationTime(still.wallSeconds - brief.wallSeconds);
        state.counters["core_percent"] =
            100 * (still.cpuSeconds - brief.cpuSeconds) / std::max(still.wallSeconds - brief.wallSeconds, 1e-3);
    }
}

}  // namespace

BENCHMARK(Startup_hello)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Startup_baseline)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(StillStageIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
