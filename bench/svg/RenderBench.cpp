// SVG files to pictures, against rsvg-convert on the same files. Three cases per file:
//   <File>Process: examples/svg2png through the player, one process per file, against
//                  rsvg-convert, one process per file, as a user runs them (wall time).
//   <File>ProcessCpu: the same processes' own CPU time (user and system, from wait4), which
//                  other load on a shared machine disturbs less than their wall time.
//   <File>Draw:    our parse + render in this process against rsvg-convert's drawing: its time
//                  on the file less its time on an empty document of the same size, so its
//                  start-up and the writing of an empty picture are taken out.
// The ratio lines give our time over rsvg-convert's.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/display/BitmapData.hpp"
#include "lua/LuaJIT.hpp"
#include "support/RatioReporter.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/render/SVG.hpp"
#include "svg/render/SVGRenderer.hpp"

extern char** environ;

namespace {

const char* const kFiles[] = {"shapes", "paths", "gradients", "patterns", "text", "effects"};

std::string filePath(const std::string& name) { return std::string(KESTRIN_BENCH_SVG_DIR) + "/" + name + ".svg"; }

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string rsvgConvert() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
        std::string p = std::string(dir) + "/rsvg-convert";
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

// Runs a command to its end; false when it cannot start or does not exit 0. `cpuSeconds`, when
// given, receives the CPU time the command used.
bool run(std::vector<std::string> args, const std::vector<std::string>& extraEnv = {}, double* cpuSeconds = nullptr) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    int status = 0;
    rusage usage{};
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0 ||
        wait4(pid, &status, 0, &usage) < 0)
        return false;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    if (cpuSeconds) *cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double secondsOf(const std::function<bool()>& step, bool& ok) {
    auto start = std::chrono::steady_clock::now();
    ok = step() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// With `cpu`, each iteration counts the process's CPU time (a manual-time row).
void processOurs(benchmark::State& state, const std::string& name, bool cpu) {
    const std::vector<std::string> env = {"KESTRIN_HEADLESS=1", "SVG_IN=" + filePath(name),
                                          "SVG_OUT=/tmp/kestrin_bench_svg2png_" + name + ".png"};
    for (auto _ : state) {
        double seconds = 0;
        if (!run({KESTRIN_BENCH_PLAYER, KESTRIN_BENCH_SVG2PNG}, env, &seconds))
            return state.SkipWithError("svg2png failed");
        if (cpu) state.SetIterationTime(std::max(seconds, 1e-6));
    }
}

void processBaseline(benchmark::State& state, const std::string& name, bool cpu) {
    const std::string tool = rsvgConvert();
    if (tool.empty()) return state.SkipWithError("rsvg-convert is not installed");
    for (auto _ : state) {
        double seconds = 0;
        if (!run({tool, "-o", "/tmp/kestrin_bench_rsvg_" + name + ".png", filePath(name)}, {}, &seconds))
            return state.SkipWithError("rsvg-convert failed");
        if (cpu) state.SetIterationTime(std::max(seconds, 1e-6));
    }
}

void drawOurs(benchmark::State& state, const std::string& name) {
    const rt::String text(readText(filePath(name)));
    for (auto _ : state) {
        auto svg = rt::make<kestrin::svg::SVG>(text);
        benchmark::DoNotOptimize(rt::make<kestrin::svg::SVGRenderer>(svg->data)->renderBitmap());
    }
}

void drawBaseline(benchmark::State& state, const std::string& name) {
    const std::string tool = rsvgConvert();
    if (tool.empty()) return state.SkipWithError("rsvg-convert is not installed");
    // An empty document of the file's size.
    auto svg = rt::make<kestrin::svg::SVG>(rt::String(readText(filePath(name))));
    const std::string blank = "/tmp/kestrin_bench_blank_" + name + ".svg";
    std::ofstream(blank) << "<svg xmlns='http://www.w3.org/2000/svg' width='" << svg->data->width << "' height='"
                         << svg->data->height << "'/>";
    const std::string out = "/tmp/kestrin_bench_rsvg_" + name + ".png";
    for (auto _ : state) {
        bool ok = true;
        double full = secondsOf([&] { return run({tool, "-o", out, filePath(name)}); }, ok);
        double empty = secondsOf([&] { return run({tool, "-o", out, blank}); }, ok);
        if (!ok) return state.SkipWithError("rsvg-convert failed");
        state.SetIterationTime(std::max(full - empty, 1e-6));
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (const char* file : kFiles) {
        std::string name(file);
        std::string row(1, char(std::toupper(file[0])));
        row += name.substr(1);
        benchmark::RegisterBenchmark((row + "Process_Ours").c_str(),
                                     [name](benchmark::State& s) { processOurs(s, name, false); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((row + "Process_Baseline").c_str(),
                                     [name](benchmark::State& s) { processBaseline(s, name, false); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((row + "ProcessCpu_Ours").c_str(),
                                     [name](benchmark::State& s) { processOurs(s, name, true); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark((row + "ProcessCpu_Baseline").c_str(),
                                     [name](benchmark::State& s) { processBaseline(s, name, true); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark((row + "Draw_Ours").c_str(), [name](benchmark::State& s) { drawOurs(s, name); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((row + "Draw_Baseline").c_str(),
                                     [name](benchmark::State& s) { drawBaseline(s, name); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    return bench::runWithRatios(argc, argv);
}
