// One long stroked path, parsed and drawn into a bitmap, against rsvg-convert on the same file;
// and a document of many plain shapes against the reading of its XML alone.
//   StrokedPath<N>_Ours:     our parse + render in this process. Its counters are measured once
//                            in a new process of this program: peak memory past what the
//                            document text itself holds (the peak is reset once the text is
//                            made), and that peak less the same document's with an empty path,
//                            per point.
//   StrokedPath<N>_Baseline: rsvg-convert on the file, one process each time, less its time on
//                            the document with an empty path; its counters are its peak memory
//                            and the same difference per point.
//   HundredMegabytePath_Ours: path data of 100 MB, refused for its length; time and peak.
//   HundredThousandRects_Ours: 100,000 one-pixel rects in one svg, loaded and drawn; its peak
//                            less an empty document's, per rect.
//   HundredThousandRects_Baseline: the same text read as XML, no more: the floor of a load.
// Time per point should stay flat from one size to the next: the work is linear in the points.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/display/BitmapData.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/text/Xml.hpp"
#include "support/ProcessStatus.hpp"
#include "support/RatioReporter.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/render/SVG.hpp"
#include "svg/render/SVGRenderer.hpp"

extern char** environ;

namespace {

const int kPoints[] = {125000, 250000, 500000};
constexpr int kRects = 100000;

// Points wandering over the 200 x 200 document, each step up to a side's length.
std::string document(int points) {
    std::string d;
    char buf[48];
    for (int i = 0; i < points; ++i) {
        const double angle = i * 0.01, radius = 20 + 80 * ((i * 7919) % 1000) / 1000.0;
        std::snprintf(buf, sizeof buf, "%s%.2f %.2f", i == 0 ? "M" : " L", 100 + radius * std::cos(angle),
                      100 + radius * std::sin(angle));
        d += buf;
    }
    return "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'><path d='" + d +
           "' stroke='black' fill='none'/></svg>";
}

std::string rects(int count) {
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>";
    for (int i = 0; i < count; ++i)
        text += "<rect x='" + std::to_string(i % 200) + "' y='" + std::to_string(i / 1000) + "' width='1' height='1'/>";
    return text + "</svg>";
}

std::string hundredMegabytes() {
    std::string d = "M0 0";
    d.reserve(100u << 20);
    for (int i = 0; d.size() < (100u << 20); ++i) d += i % 2 ? " L10 190" : " L190 10";
    return "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'><path d='" + d +
           "' stroke='black'/></svg>";
}

// The file of a document, written once a run.
std::string fileOf(int points) {
    const std::string path = "/tmp/kestrin_bench_path_" + std::to_string(points) + ".svg";
    if (::access(path.c_str(), R_OK) != 0) std::ofstream(path) << document(points);
    return path;
}

struct Footprint {
    double seconds = 0;
    long peakKilobytes = -1;  // past the memory held when the work began
};

// The documents a footprint run draws: a stroked path of so many points, so many rects, or the
// 100 MB path.
enum class Kind { Path, Rects, HundredMegabytes };

std::string documentFor(Kind kind, long count) {
    switch (kind) {
        case Kind::Path:
            return document(int(count));
        case Kind::Rects:
            return rects(int(count));
        case Kind::HundredMegabytes:
            break;
    }
    return hundredMegabytes();
}

// Parse and draw in this process, which is fresh: its peak from the moment the text is made.
Footprint footprintHere(Kind kind, long count) {
    const rt::String source(documentFor(kind, count));
    bench::resetPeak();
    const long before = bench::statusKilobytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    try {
        auto svg = rt::make<kestrin::svg::SVG>(source);
        benchmark::DoNotOptimize(rt::make<kestrin::svg::SVGRenderer>(svg->data)->renderBitmap());
    } catch (const rt::Thrown&) {}
    Footprint out;
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = bench::statusKilobytes("VmHWM");
    out.peakKilobytes = before < 0 || peak < 0 ? -1 : peak - before;
    return out;
}

constexpr const char* kFootprintFlag = "--footprint";

// The footprint of a run in a new process of this program, so no memory this one has freed is
// reused there.
Footprint measured(Kind kind, long count) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string self = "/proc/self/exe", flag = kFootprintFlag, kindText = std::to_string(int(kind)),
                countText = std::to_string(count);
    char* argv[] = {self.data(), flag.data(), kindText.data(), countText.data(), nullptr};
    pid_t pid;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    Footprint out;
    char text[128] = {};
    if (!started || ::read(fds[0], text, sizeof text - 1) <= 0 ||
        std::sscanf(text, "%lf %ld", &out.seconds, &out.peakKilobytes) != 2)
        out = {};
    ::close(fds[0]);
    if (started) ::waitpid(pid, nullptr, 0);
    return out;
}

std::string rsvgConvert() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
        std::string p = std::string(dir) + "/rsvg-convert";
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

// A process run to its end: its time and peak memory, or a negative peak when it failed.
Footprint process(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss};
}

void perItem(benchmark::State& state, const Footprint& full, const Footprint& empty, int items, const char* name) {
    state.counters["peak_MB"] = double(full.peakKilobytes) / 1024;
    state.counters[name] = double(full.peakKilobytes - empty.peakKilobytes) * 1024 / items;
}

void drawn(const rt::String& source) {
    auto svg = rt::make<kestrin::svg::SVG>(source);
    benchmark::DoNotOptimize(rt::make<kestrin::svg::SVGRenderer>(svg->data)->renderBitmap());
}

void strokedOurs(benchmark::State& state, int points) {
    const Footprint full = measured(Kind::Path, points), empty = measured(Kind::Path, 0);
    if (full.peakKilobytes < 0 || empty.peakKilobytes < 0) return state.SkipWithError("no peak memory to read");
    const rt::String source(document(points));
    for (auto _ : state) drawn(source);
    perItem(state, full, empty, points, "B_per_point");
    state.counters["ns_per_point"] = benchmark::Counter(
        double(points) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void strokedBaseline(benchmark::State& state, int points) {
    const std::string tool = rsvgConvert();
    if (tool.empty()) return state.SkipWithError("rsvg-convert is not installed");
    const std::string file = fileOf(points), blank = fileOf(0), out = "/tmp/kestrin_bench_path.png";
    Footprint full, empty;
    for (auto _ : state) {
        full = process({tool, "-o", out, file});
        empty = process({tool, "-o", out, blank});
        if (full.peakKilobytes < 0 || empty.peakKilobytes < 0) return state.SkipWithError("rsvg-convert failed");
        state.SetIterationTime(std::max(full.seconds - empty.seconds, 1e-6));
    }
    perItem(state, full, empty, points, "B_per_point");
}

void rectsOurs(benchmark::State& state) {
    const Footprint full = measured(Kind::Rects, kRects), empty = measured(Kind::Rects, 0);
    if (full.peakKilobytes < 0 || empty.peakKilobytes < 0) return state.SkipWithError("no peak memory to read");
    const rt::String source(rects(kRects));
    for (auto _ : state) drawn(source);
    perItem(state, full, empty, kRects, "B_per_rect");
}

void rectsBaseline(benchmark::State& state) {
    const rt::String source(rects(kRects));
    for (auto _ : state) benchmark::DoNotOptimize(rt::Xml::parse(source));
}

void hundredMegabytesOurs(benchmark::State& state) {
    Footprint run;
    for (auto _ : state) {
        run = measured(Kind::HundredMegabytes, 0);
        if (run.peakKilobytes < 0) return state.SkipWithError("no peak memory to read");
        state.SetIterationTime(run.seconds);
    }
    state.counters["peak_MB"] = double(run.peakKilobytes) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == kFootprintFlag) {
        const Footprint run = footprintHere(Kind(std::atoi(argv[2])), std::atol(argv[3]));
        std::printf("%.6f %ld\n", run.seconds, run.peakKilobytes);
        return 0;
    }
    for (int points : kPoints) {
        const std::string row = "StrokedPath" + std::to_string(points);
        benchmark::RegisterBenchmark((row + "_Ours").c_str(), [points](benchmark::State& s) {
            strokedOurs(s, points);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((row + "_Baseline").c_str(),
                                     [points](benchmark::State& s) { strokedBaseline(s, points); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    benchmark::RegisterBenchmark("HundredThousandRects_Ours", rectsOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HundredThousandRects_Baseline", rectsBaseline)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HundredMegabytePath_Ours", hundredMegabytesOurs)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    return bench::runWithRatios(argc, argv);
}
