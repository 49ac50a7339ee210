// SVG files to PNG files, one process: our parse + render + encode against rsvg-convert on the
// same files (one process per file, as a user runs it). Rows are per file type; the ratio
// line is our time per file over rsvg-convert's.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/RatioReporter.hpp"
#include "kit/display/BitmapData.hpp"
#include "lua/LuaJIT.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/render/SVG.hpp"
#include "svg/render/SVGRenderer.hpp"

extern char** environ;

namespace {

const char* const kFiles[] = {"shapes", "paths", "gradients", "text"};

std::string filePath(const std::string& name) { return std::string(KESTRIN_BENCH_SVG_DIR) + "/" + name + ".svg"; }

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ours(benchmark::State& state, const std::string& name) {
    const std::string path = filePath(name), out = "/tmp/kestrin_bench_svg_" + name + ".png";
    for (auto _ : state) {
        auto svg = rt::make<kestrin::svg::SVG>(rt::String(readText(path)));
        rt::Ref<nme::BitmapData> bitmap = rt::make<kestrin::svg::SVGRenderer>(svg->data)->renderBitmap();
        std::vector<uint8_t> png = bitmap->encodeBytes(rt::String("png"), 0.9);
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    state.counters["files/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

std::string rsvgConvert() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
        std::string p = std::string(dir) + "/rsvg-convert";
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

void baseline(benchmark::State& state, const std::string& name) {
    const std::string tool = rsvgConvert();
    if (tool.empty()) {
        state.SkipWithError("rsvg-convert is not installed");
        return;
    }
    std::string in = filePath(name), out = "/tmp/kestrin_bench_rsvg_" + name + ".png";
    char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>("-o"), out.data(), in.data(), nullptr};
    for (auto _ : state) {
        pid_t pid;
        int status = 0;
        if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) < 0 ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("rsvg-convert failed");
            return;
        }
    }
    state.counters["files/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    for (const char* file : kFiles) {
        std::string name(file);
        std::string row(1, char(std::toupper(file[0])));
        row += name.substr(1);
        benchmark::RegisterBenchmark((row + "_Ours").c_str(), [name](benchmark::State& s) { ours(s, name); })
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((row + "_Baseline").c_str(), [name](benchmark::State& s) { baseline(s, name); })
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return bench::runWithRatios(argc, argv);
}
