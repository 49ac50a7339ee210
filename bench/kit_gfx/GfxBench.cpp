// Vector and filter costs side by side: a static Graphics served from its kept raster against
// rasterising it every frame (the baseline without the cache), and the box-blur passes against
// a direct Gaussian convolution of the same reach.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kit/display/Graphics.hpp"
#include "kit/filters/FilterKernels.hpp"
#include "kit/geom/Matrix.hpp"

using namespace nme;

namespace {

rt::Ref<Graphics> scene() {
    auto g = rt::make<Graphics>();
    auto m = rt::make<Matrix>();
    m->createGradientBox(200, 200, 0, 0, 0);
    auto colors = rt::make<rt::Array>(std::vector<rt::Dynamic>{0xFF0000, 0x0000FF});
    auto alphas = rt::make<rt::Array>(std::vector<rt::Dynamic>{1, 1});
    auto ratios = rt::make<rt::Array>(std::vector<rt::Dynamic>{0, 255});
    const rt::Dynamic gradient[] = {"radial", colors, alphas, ratios, m};
    g->beginGradientFill(gradient);
    g->drawCircle(100, 100, 90);
    const rt::Dynamic line[] = {4, 0x000000};
    g->lineStyle(line);
    for (int i = 0; i < 20; ++i) g->drawRoundRect(10 + i * 4, 10 + i * 4, 100, 60, 12, 12);
    return g;
}

void BM_StaticGraphicsFromKeptRaster(benchmark::State& state) {
    auto g = scene();
    for (auto _ : state) benchmark::DoNotOptimize(g->rasterize(1, 1).surface.pixels.data());
}

// Baseline: the same content rasterised afresh each frame.
void BM_StaticGraphicsRasterisedEachFrame(benchmark::State& state) {
    auto g = scene();
    double scale = 1;
    for (auto _ : state) {
        scale = scale == 1 ? 1.0000001 : 1;  // a new scale forces a redraw
        benchmark::DoNotOptimize(g->rasterize(scale, scale).surface.pixels.data());
    }
}

Surface blurSource() {
    Surface s(128, 128);
    for (int y = 32; y < 96; ++y)
        for (int x = 32; x < 96; ++x) s.at(x, y) = 0xFFFF0000u;
    return s;
}

void BM_BoxBlurThreePasses(benchmark::State& state) {
    Surface src = blurSource();
    for (auto _ : state) {
        Surface s = src;
        boxBlur(s, 4, 4, 3);
        benchmark::DoNotOptimize(s.pixels.data());
    }
}

// Baseline: a separable Gaussian with a kernel of the same reach (radius 12), sample by sample.
void BM_GaussianConvolution(benchmark::State& state) {
    Surface src = blurSource();
    const int r = 12;
    std::vector<double> k(2 * r + 1);
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[size_t(i + r)] = std::exp(-i * i / (2.0 * 4.0 * 4.0));
    for (auto& v : k) v /= sum;
    for (auto _ : state) {
        Surface a = src, b(src.width, src.height);
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x) {
                    double c[4] = {0, 0, 0, 0};
                    for (int i = -r; i <= r; ++i) {
                        int sx = pass == 0 ? x + i : x, sy = pass == 0 ? y : y + i;
                        if (!a.contains(sx, sy)) continue;
                        uint32_t p = a.at(sx, sy);
                        for (int ch = 0; ch < 4; ++ch) c[ch] += k[size_t(i + r)] * ((p >> (ch * 8)) & 0xFF);
                    }
                    uint32_t out = 0;
                    for (int ch = 0; ch < 4; ++ch) out |= uint32_t(c[ch] + 0.5) << (ch * 8);
                    b.at(x, y) = out;
                }
            std::swap(a, b);
        }
        benchmark::DoNotOptimize(a.pixels.data());
    }
}

}  // namespace

BENCHMARK(BM_StaticGraphicsFromKeptRaster);
BENCHMARK(BM_StaticGraphicsRasterisedEachFrame);
BENCHMARK(BM_BoxBlurThreePasses);
BENCHMARK(BM_GaussianConvolution);
BENCHMARK_MAIN();
