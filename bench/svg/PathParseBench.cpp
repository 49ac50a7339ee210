// Path data of 256 KB: our parser (segments made, relative commands resolved) against a bare
// strtod pass over the same numbers, the floor any path parser stands on.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "svg/PathParser.hpp"

namespace {

// Builds the text once per process. It appends one of four command groups in turn until the size
// reaches 256 KiB, so it ends just past that size. Absolute L is mixed with relative c, q, h and
// v.
const std::string& pathText() {
    static const std::string text = [] {
        std::string s = "M0 0";
        for (int i = 0; s.size() < (256u << 10); ++i) {
            // For i = 5, a is "5.5" and b is "-5.25". a ranges from 0.0 to 96.9, and b from 0.25
            // down to -52.25.
            const std::string a = std::to_string(i % 97) + "." + std::to_string(i % 10);
            const std::string b = std::to_string(-(i % 53)) + ".25";
            switch (i % 4) {
                case 0:
                    s += " L" + a + "," + b;
                    break;
                case 1:
                    s += " c" + a + " " + b + " " + b + " " + a + " " + a + " " + a;
                    break;
                case 2:
                    s += " q" + b + "," + a + " " + a + "," + b;
                    break;
                default:
                    s += " h" + a + " v" + b;
                    break;
            }
        }
        return s;
    }();
    return text;
}

void BM_PathParse_Ours(benchmark::State& state) {
    const rt::String text(pathText());
    kestrin::svg::PathParser parser;
    // One parser object is reused across all iterations.
    for (auto _ : state) benchmark::DoNotOptimize(parser.parse(text, false));
    // Counting the same bytes in both rows lets their throughputs compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.length()));
}
BENCHMARK(BM_PathParse_Ours)->Unit(benchmark::kMillisecond);

void BM_PathParse_StrtodBaseline(benchmark::State& state) {
    const std::string& text = pathText();
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.c_str();
        while (*p) {
            // A digit, minus sign or dot starts a number, which strtod converts while moving p
            // past it. Separators and command letters are skipped one byte at a time. The running
            // sum keeps the conversions from being dropped.
            if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
                char* end;
                sum += std::strtod(p, &end);
                p = end;
            } else {
                ++p;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PathParse_StrtodBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
