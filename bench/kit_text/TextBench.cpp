// Text costs side by side: drawing a laid-out paragraph from the glyph cache against
// rasterising every glyph afresh (the baseline without a cache), and laying out a paragraph.
#include <benchmark/benchmark.h>

#include "kit/text/GlyphCache.hpp"
#include "kit/text/TextRaster.hpp"

using namespace nme;
using namespace nme::text;

namespace {

const std::u32string kParagraph =
    U"The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs. "
    U"How vexingly quick daft zebras jump! Sphinx of black quartz, judge my vow.";

TextLayout layoutParagraph() {
    static std::vector<FormatSpan> spans{{0, kParagraph.size(), CharFormat{}}};
    return TextLayout::build({kParagraph, &spans, CharFormat{}, 300, true});
}

void BM_LayoutParagraph(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(layoutParagraph());
}

void BM_DrawFromGlyphCache(benchmark::State& state) {
    TextLayout layout = layoutParagraph();
    Surface s(300, 100, 0xFFFFFFFF);
    for (auto _ : state) drawLayout(pixelsOf(s), layout, 1, 0, 0);
}

// Baseline: every glyph rasterised by FreeType each time, as without the cache.
void BM_DrawRasterisingEveryGlyph(benchmark::State& state) {
    TextLayout layout = layoutParagraph();
    for (auto _ : state)
        for (const PlacedGlyph& g : layout.glyphs)
            benchmark::DoNotOptimize(g.face.face->rasterise(g.glyph, g.size, 0, false, false));
}

}  // namespace

BENCHMARK(BM_LayoutParagraph);
BENCHMARK(BM_DrawFromGlyphCache);
BENCHMARK(BM_DrawRasterisingEveryGlyph);
BENCHMARK_MAIN();
