// What host objects cost to make, count and free: rt::make, a second holder and the last release
// against the standard library's counted pointer to the same small object.
#include <benchmark/benchmark.h>

#include <memory>

#include "runtime/core/Object.hpp"
#include "support/RatioReporter.hpp"

namespace {

struct Point : rt::Object {
    double x = 1, y = 2;
};

struct PlainPoint {
    virtual ~PlainPoint() = default;
    double x = 1, y = 2;
};

void BM_MakeAndFree_Counts(benchmark::State& state) {
    for (auto _ : state) {
        rt::Ref<Point> p = rt::make<Point>();
        benchmark::DoNotOptimize(p.get());
    }
}

void BM_MakeAndFree_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        auto p = std::make_shared<PlainPoint>();
        benchmark::DoNotOptimize(p.get());
    }
}

// A second holder taken and released: the atomic paths of retain and release.
void BM_ShareAndFree_Counts(benchmark::State& state) {
    for (auto _ : state) {
        rt::Ref<Point> p = rt::make<Point>();
        rt::Ref<Point> q = p;
        benchmark::DoNotOptimize(q.get());
    }
}

void BM_ShareAndFree_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        auto p = std::make_shared<PlainPoint>();
        std::shared_ptr<PlainPoint> q = p;
        benchmark::DoNotOptimize(q.get());
    }
}

BENCHMARK(BM_MakeAndFree_Counts);
BENCHMARK(BM_MakeAndFree_Baseline);
BENCHMARK(BM_ShareAndFree_Counts);
BENCHMARK(BM_ShareAndFree_Baseline);

}  // namespace

int main(int argc, char** argv) { return bench::runWithRatios(argc, argv); }
