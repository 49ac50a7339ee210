// Text costs side by side: drawing a laid-out paragraph from the glyph cache against
// rasterising every glyph afresh (the baseline without a cache), and laying out a paragraph.
// A large text laid out, wrapped and not, beside shaping it alone (the floor layout cannot go
// under); a line appended to a long log laid out again from its last paragraph beside a whole
// layout of it. A field of 10 MB of text, its time and peak memory per character, beside
// turning the text into characters alone; a script's `text = text .. line` on a field beside
// appendText of the line.
#include <benchmark/benchmark.h>

#include <string>

#include "kit/text/FontRegistry.hpp"
#include "kit/text/GlyphCache.hpp"
#include "kit/text/Shaper.hpp"
#include "kit/text/TextDocument.hpp"
#include "kit/text/TextField.hpp"
#include "kit/text/TextRaster.hpp"
#include "support/ProcessStatus.hpp"
#include "support/RatioReporter.hpp"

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

std::u32string repeated(std::u32string_view piece, int64_t times) {
    std::u32string out;
    for (int64_t i = 0; i < times; ++i) out += piece;
    return out;
}

// `string.rep("word ", n)` in one field: arg 0 the words, arg 1 word wrap at 300 pixels.
void BM_LayoutLargeText(benchmark::State& state) {
    const std::u32string text = repeated(U"word ", state.range(0));
    const std::vector<FormatSpan> spans{{0, text.size(), CharFormat{}}};
    for (auto _ : state)
        benchmark::DoNotOptimize(TextLayout::build({text, &spans, CharFormat{}, 300, state.range(1) != 0}));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ShapeLargeTextAlone(benchmark::State& state) {
    const std::u32string text = repeated(U"word ", state.range(0));
    FaceRef face = FontRegistry::instance().resolve("_sans", false, false);
    for (auto _ : state) benchmark::DoNotOptimize(shape({text, 0, text.size(), face.face.get(), 12, false, true}));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// A log of arg lines, wrapped, with one more line appended on every round.
const std::u32string kLogLine = U"12:00:00 request served in 12 ms from the cache of the second node\n";

void BM_AppendLineLayOutAll(benchmark::State& state) {
    std::u32string text = repeated(kLogLine, state.range(0));
    for (auto _ : state) {
        text += kLogLine;
        const std::vector<FormatSpan> spans{{0, text.size(), CharFormat{}}};
        benchmark::DoNotOptimize(TextLayout::build({text, &spans, CharFormat{}, 300, true}));
    }
}

void BM_AppendLineLayOutLastParagraph(benchmark::State& state) {
    std::u32string text = repeated(kLogLine, state.range(0));
    std::vector<FormatSpan> spans{{0, text.size(), CharFormat{}}};
    TextLayout layout = TextLayout::build({text, &spans, CharFormat{}, 300, true});
    for (auto _ : state) {
        const size_t from = text.size();
        text += kLogLine;
        spans[0].end = text.size();
        TextLayout::update(layout, {text, &spans, CharFormat{}, 300, true}, from);
        benchmark::DoNotOptimize(layout.textHeight);
    }
}

// A field given 10 MB of text, 100 characters a line, and laid out: the time, and its peak
// memory per character past what the process held before (the peak is reset first; run the row
// alone, so that memory freed by other rows is not reused). The baseline turns the same text into
// characters and no more, the floor of any field.
constexpr int64_t kLargeFieldLines = 100000;

std::string largeFieldText() {
    std::string line;
    for (int i = 0; i < 19; ++i) line += "word ";
    line += "word\n";
    std::string text;
    text.reserve(line.size() * kLargeFieldLines);
    for (int64_t i = 0; i < kLargeFieldLines; ++i) text += line;
    return text;
}

template <class Work>
void largeFieldRow(benchmark::State& state, Work work) {
    const rt::String text(largeFieldText());
    double perChar = 0;
    for (auto _ : state) {
        bench::resetPeak();
        const long before = bench::statusKilobytes("VmRSS");
        work(text);
        perChar = double(bench::statusKilobytes("VmHWM") - before) * 1024 / double(text.length());
    }
    state.counters["peak_B_per_char"] = perChar;
}

void BM_LargeField_Ours(benchmark::State& state) {
    largeFieldRow(state, [](const rt::String& text) {
        auto field = rt::make<nme::TextField>();
        field->set_text(text);
        benchmark::DoNotOptimize(field->get_numLines());
    });
}

void BM_LargeField_Baseline(benchmark::State& state) {
    largeFieldRow(state, [](const rt::String& text) { benchmark::DoNotOptimize(toChars(text.view())); });
}

// A script's `field.text = field.text .. line` on a log of arg lines, beside appendText of the
// same line: both lay out the last paragraph alone.
void fieldLog(benchmark::State& state, bool concatenated) {
    auto field = rt::make<nme::TextField>();
    field->set_wordWrap(true);
    field->set_width(300);
    const std::string line = toUtf8(kLogLine);
    std::string log;
    for (int64_t i = 0; i < state.range(0); ++i) log += line;
    field->set_text(rt::String(log));
    field->get_numLines();
    const rt::String piece(line);
    for (auto _ : state) {
        if (concatenated) field->set_text(field->get_text() + piece);
        else field->appendText(piece);
        benchmark::DoNotOptimize(field->get_numLines());
    }
}

void BM_FieldLogConcatenated_Ours(benchmark::State& state) { fieldLog(state, true); }
void BM_FieldLogConcatenated_Baseline(benchmark::State& state) { fieldLog(state, false); }

}  // namespace

BENCHMARK(BM_LargeField_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LargeField_Baseline)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FieldLogConcatenated_Ours)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldLogConcatenated_Baseline)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutLargeText)->Args({20000, 0})->Args({20000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeLargeTextAlone)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendLineLayOutAll)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendLineLayOutLastParagraph)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutParagraph);
BENCHMARK(BM_DrawFromGlyphCache);
BENCHMARK(BM_DrawRasterisingEveryGlyph);
int main(int argc, char** argv) { return bench::runWithRatios(argc, argv); }
