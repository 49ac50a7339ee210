// Geometry and byte-array costs side by side with their baselines: mapping points through the
// plain inline transform against the script-facing Matrix.transformPoint (one Point made per
// call), and reading big-endian ints from a ByteArray against a raw byte loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "kit/geom/Matrix.hpp"
#include "kit/utils/ByteArray.hpp"

using namespace nme;

namespace {

constexpr int kPoints = 1024;

void BM_MapPointsInline(benchmark::State& state) {
    geom::Affine m = geom::Affine::box(2, 3, 0.5, 10, 20);
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            geom::Vec2 p = m.map(i, -i);
            sum += p.x + p.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// Baseline: what a script-facing call costs, a new Point per mapped point.
void BM_MapPointsThroughMatrixObjects(benchmark::State& state) {
    auto m = rt::make<Matrix>(geom::Affine::box(2, 3, 0.5, 10, 20));
    auto in = rt::make<Point>();
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            in->setTo(i, -i);
            auto p = m->transformPoint(in.get());
            sum += p->x + p->y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ByteArrayReadInt(benchmark::State& state) {
    ByteArray b;
    for (int i = 0; i < kPoints; ++i) b.writeInt(i);
    for (auto _ : state) {
        b.set_position(0);
        int64_t sum = 0;
        for (int i = 0; i < kPoints; ++i) sum += b.readInt();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// Baseline: assembling the same big-endian ints from the raw bytes, unchecked.
void BM_RawBigEndianLoop(benchmark::State& state) {
    ByteArray b;
    for (int i = 0; i < kPoints; ++i) b.writeInt(i);
    const uint8_t* p = b.data();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < kPoints; ++i)
            sum += int32_t(uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
                           p[4 * i + 3]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

BENCHMARK(BM_MapPointsInline);
BENCHMARK(BM_MapPointsThroughMatrixObjects);
BENCHMARK(BM_ByteArrayReadInt);
BENCHMARK(BM_RawBigEndianLoop);
BENCHMARK_MAIN();
