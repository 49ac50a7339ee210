// JSON parsing of a 1 MB document: our reader against nlohmann::json on the same text, same run.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/text/Json.hpp"

#ifdef HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif

namespace {

// Records of the mix a script's data usually has: names, ids, prices, flags, tags and a nested
// object, with escapes and non-ASCII text here and there.
const std::string& document() {
    static const std::string text = [] {
        std::string s = "[";
        for (int i = 0; s.size() < (1u << 20); ++i) {
            if (i) s += ',';
            s += "{\"id\":" + std::to_string(i * 7919) + ",\"name\":\"item " + std::to_string(i) +
                 (i % 5 == 0 ? " caf\\u00e9 \\\"quoted\\\"" : " plain text") +
                 "\",\"price\":" + std::to_string(i % 1000) + "." + std::to_string(i % 97) +
                 ",\"ratio\":" + std::to_string(i) + "e-3,\"active\":" + (i % 2 ? "true" : "false") +
                 ",\"tags\":[\"a\",\"bb\",\"\xC3\xA9t\xC3\xA9\"],\"owner\":{\"first\":\"Ann\",\"last\":null,\"age\":" +
                 std::to_string(20 + i % 50) + "}}";
        }
        s += "]";
        return s;
    }();
    return text;
}

void BM_JsonParse_Ours(benchmark::State& state) {
    const rt::String text(document());
    for (auto _ : state) benchmark::DoNotOptimize(rt::Json::parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.length()));
}
BENCHMARK(BM_JsonParse_Ours)->Unit(benchmark::kMillisecond);

#ifdef HAVE_NLOHMANN_JSON
void BM_JsonParse_Nlohmann(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonParse_Nlohmann)->Unit(benchmark::kMillisecond);
#endif

void BM_JsonStringify_Ours(benchmark::State& state) {
    const rt::Dynamic value = rt::Json::parse(rt::String(document()));
    size_t bytes = 0;
    for (auto _ : state) {
        rt::String out = rt::Json::stringify(value);
        bytes = out.length();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_JsonStringify_Ours)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
