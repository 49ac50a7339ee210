// The text engine on its own: faces, shaping, direction runs, layout metrics and line breaking.
#include <gtest/gtest.h>

#include "kit/text/Bidi.hpp"
#include "kit/text/FontRegistry.hpp"
#include "kit/text/Shaper.hpp"
#include "kit/text/TextLayout.hpp"

using namespace nme::text;

namespace {

TextLayout layoutOf(std::u32string_view text, double width = 100, bool wrap = false, CharFormat f = {}) {
    std::vector<FormatSpan> spans{{0, text.size(), f}};
    LayoutInput in{text, &spans, f, width, wrap};
    return TextLayout::build(in);
}

std::vector<ShapedGlyph> shapeAll(std::u32string_view text, bool rtl, const char* font = "_sans") {
    FaceRef face = FontRegistry::instance().resolve(font, false, false);
    return shape({text, 0, text.size(), face.face.get(), 20, rtl, true});
}

std::u32string lineText(const TextLayout& l, std::u32string_view text, int line) {
    const LineInfo& info = l.lines[size_t(line)];
    return std::u32string(text.substr(info.begin, info.contentEnd - info.begin));
}

}  // namespace

TEST(TextEngine, DeviceFontsResolveToTheirFamilies) {
    auto& reg = FontRegistry::instance();
    EXPECT_EQ(reg.resolve("_sans", false, false).face->family(), "DejaVu Sans");
    EXPECT_EQ(reg.resolve("_serif", false, false).face->family(), "DejaVu Serif");
    EXPECT_EQ(reg.resolve("_typewriter", false, false).face->family(), "DejaVu Sans Mono");
    EXPECT_EQ(reg.resolve("dejavu serif", false, false).face->family(), "DejaVu Serif");
    EXPECT_EQ(reg.resolve("serif", false, false).face->family(), "DejaVu Serif");
    EXPECT_EQ(reg.resolve("Courier New", false, false).face->family(), "DejaVu Sans Mono");
    EXPECT_EQ(reg.resolve("sans-serif", false, false).face->family(), "DejaVu Sans");
    FaceRef bold = reg.resolve("_sans", true, false);
    EXPECT_TRUE(bold.face->bold());
    EXPECT_FALSE(bold.emboldenSynth);
    FaceRef italic = reg.resolve("_serif", false, true);
    EXPECT_TRUE(italic.face->italic() || italic.slantSynth);
    EXPECT_EQ(reg.resolve("No Such Font", false, false).face->family(), "DejaVu Sans");
}

TEST(TextEngine, LineWidthGrowsWithTextAndSize) {
    TextLayout a = layoutOf(U"Hello");
    TextLayout b = layoutOf(U"Hello world");
    EXPECT_GT(a.textWidth, 20);
    EXPECT_GT(b.textWidth, a.textWidth + 20);
    EXPECT_NEAR(a.textHeight, 12 * (0.928 + 0.236), 0.5);  // the face's ascent and descent
    EXPECT_EQ(a.lines.size(), 1u);
    CharFormat big;
    big.size = 24;
    TextLayout c = layoutOf(U"Hello", 100, false, big);
    EXPECT_NEAR(c.textWidth, 2 * a.textWidth, 1.0);
    EXPECT_NEAR(c.textHeight, 2 * a.textHeight, 1.0);
    EXPECT_EQ(layoutOf(U"").textWidth, 0);
    EXPECT_EQ(layoutOf(U"").lines.size(), 1u);
}

TEST(TextEngine, FormatFieldsChangeTheMetrics) {
    const double plain = layoutOf(U"Hello world").textWidth;
    CharFormat f;
    f.bold = true;
    EXPECT_GT(layoutOf(U"Hello world", 100, false, f).textWidth, plain);
    f = {};
    f.letterSpacing = 2;
    EXPECT_NEAR(layoutOf(U"Hello world", 100, false, f).textWidth, plain + 2 * 11, 0.01);
    f = {};
    f.indent = 10;
    f.leftMargin = 5;
    TextLayout indented = layoutOf(U"Hello", 100, false, f);
    EXPECT_NEAR(indented.lines[0].x, kGutter + 15, 1e-9);
    f = {};
    f.leading = 6;
    TextLayout one = layoutOf(U"a\nb");
    TextLayout led = layoutOf(U"a\nb", 100, false, f);
    EXPECT_NEAR(led.textHeight, one.textHeight + 6, 1e-6);  // leading between lines, not after the last
    EXPECT_NEAR(led.lines[1].y, one.lines[1].y + 6, 1e-6);
}

TEST(TextEngine, NewlinesBreakLines) {
    struct Case {
        std::u32string text;
        size_t lines;
    } cases[] = {{U"a\nb", 2}, {U"a\rb", 2}, {U"a\r\nb", 2}, {U"a\n\nb", 3}, {U"a\n", 2}, {U"ab", 1}};
    for (const auto& c : cases) {
        TextLayout l = layoutOf(c.text);
        EXPECT_EQ(l.lines.size(), c.lines);
    }
    TextLayout l = layoutOf(U"first\r\nsecond");
    EXPECT_EQ(lineText(l, U"first\r\nsecond", 1), U"second");
    EXPECT_EQ(l.lines[1].begin, 7u);
}

TEST(TextEngine, WordWrapBreaksAtSpaces) {
    const std::u32string text = U"one two three four five six seven";
    TextLayout unwrapped = layoutOf(text, 80, false);
    EXPECT_EQ(unwrapped.lines.size(), 1u);
    TextLayout wrapped = layoutOf(text, 80, true);
    ASSERT_GE(wrapped.lines.size(), 3u);
    for (size_t i = 0; i < wrapped.lines.size(); ++i) {
        EXPECT_LE(wrapped.lines[i].width, 80 - 2 * kGutter + 1e-6);
        std::u32string t = lineText(wrapped, text, int(i));
        // Lines break after spaces, never inside a word.
        if (i + 1 < wrapped.lines.size()) {
            EXPECT_EQ(t.back(), U' ');
        }
        EXPECT_NE(t.front(), U' ');
    }
    EXPECT_EQ(lineText(wrapped, text, 0), U"one two ");
    // A word longer than the line breaks where it overflows.
    TextLayout longWord = layoutOf(U"abcdefghijklmnopqrstuvwxyz", 50, true);
    EXPECT_GT(longWord.lines.size(), 2u);
    EXPECT_GT(longWord.lines[0].contentEnd, longWord.lines[0].begin);
}

TEST(TextEngine, AlignmentPlacesLinesInTheBox) {
    CharFormat f;
    const double left = layoutOf(U"Hi", 200, false, f).lines[0].x;
    f.align = Align::Right;
    TextLayout right = layoutOf(U"Hi", 200, false, f);
    EXPECT_NEAR(right.lines[0].x + right.lines[0].width, 200 - kGutter, 1.0);
    f.align = Align::Center;
    TextLayout center = layoutOf(U"Hi", 200, false, f);
    EXPECT_NEAR(center.lines[0].x + center.lines[0].width / 2, 100, 1.0);
    EXPECT_NEAR(left, kGutter, 1e-9);
    f.align = Align::Justify;
    TextLayout justified = layoutOf(U"aa bb cc dd ee ff gg hh ii", 80, true, f);
    ASSERT_GE(justified.lines.size(), 2u);
    EXPECT_NEAR(justified.lines[0].x + justified.lines[0].width, 80 - kGutter, 0.01);
    // The last line keeps its natural width.
    f.align = Align::Left;
    TextLayout ragged = layoutOf(U"aa bb cc dd ee ff gg hh ii", 80, true, f);
    EXPECT_LT(ragged.lines[0].width, justified.lines[0].width - 1);
    EXPECT_NEAR(justified.lines.back().width, ragged.lines.back().width, 1e-9);
}

TEST(TextEngine, DirectionRunsSplitAtStrongCharacters) {
    auto runs = directionRuns(U"abc \u05E9\u05DC\u05D5\u05DD def");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_FALSE(runs[0].rightToLeft);
    EXPECT_TRUE(runs[1].rightToLeft);
    EXPECT_EQ(runs[1].begin, 4u);
    EXPECT_EQ(runs[1].end, 8u);
    EXPECT_FALSE(runs[2].rightToLeft);
    EXPECT_EQ(directionRuns(U"1 2 3").size(), 1u);
    EXPECT_TRUE(directionRuns(U"\u05D0\u05D1").front().rightToLeft);
}

TEST(TextEngine, RightToLeftShapesInVisualOrder) {
    const std::u32string hebrew = U"\u05E9\u05DC\u05D5\u05DD";  // four letters
    auto glyphs = shapeAll(hebrew, true);
    ASSERT_EQ(glyphs.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(glyphs[i].cluster, 3 - i);  // right to left, reversed
    // In a layout the first logical character stands rightmost.
    TextLayout l = layoutOf(hebrew, 200);
    EXPECT_GT(l.places[0].x, l.places[3].x);
    // Arabic joins: the letters take other glyphs than when shaped alone.
    const std::u32string arabic = U"\u0628\u0628\u0628";
    auto joined = shapeAll(arabic, true);
    auto alone = shapeAll(U"\u0628", true);
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_NE(joined[1].glyph, alone[0].glyph);
}

TEST(TextEngine, CombiningMarksJoinTheirBase) {
    const std::u32string text = U"e\u0301x";  // e, combining acute, x
    auto glyphs = shapeAll(text, false);
    // Either composed into one glyph or a base and a mark, both in the cluster of the 'e'.
    ASSERT_GE(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].cluster, 0u);
    EXPECT_EQ(glyphs.back().cluster, 2u);
    if (glyphs.size() == 3) {
        EXPECT_EQ(glyphs[1].cluster, 0u);
    }
    TextLayout l = layoutOf(text);
    EXPECT_EQ(l.places[1].width, 0);  // the mark takes no room of its own
    EXPECT_GT(l.places[0].width, 0);
    EXPECT_NEAR(l.places[2].x, l.places[0].x + l.places[0].width, 1e-6);
}

TEST(TextEngine, KerningChangesPairAdvances) {
    CharFormat f;
    f.size = 40;
    const double kerned = layoutOf(U"AVAVAV", 400, false, f).textWidth;
    f.kerning = false;
    const double plain = layoutOf(U"AVAVAV", 400, false, f).textWidth;
    EXPECT_LT(kerned, plain);
}

TEST(TextEngine, PointsMapToCharactersAndCarets) {
    TextLayout l = layoutOf(U"Hello\nWorld", 200);
    const CharBox e = l.charBox(1);
    EXPECT_EQ(l.charAt(e.x + e.width / 2, e.y + e.height / 2), 1);
    EXPECT_EQ(l.charAt(500, 5), -1);
    const CharBox w = l.charBox(6);
    EXPECT_EQ(l.charAt(w.x + 1, w.y + w.height / 2), 6);
    EXPECT_EQ(l.caretAt(0, 1), 0u);
    EXPECT_EQ(l.caretAt(500, 1), 5u);  // end of the first line, before its newline
    EXPECT_EQ(l.caretAt(500, w.y + 2), 11u);
    EXPECT_EQ(l.lineOf(0), 0);
    EXPECT_EQ(l.lineOf(5), 0);
    EXPECT_EQ(l.lineOf(6), 1);
    EXPECT_EQ(l.lineOf(11), 1);
}

TEST(TextEngine, MissingGlyphsComeFromTheFallbackFace) {
    CharFormat serif;
    serif.font = "_serif";
    TextLayout l = layoutOf(U"a\u05D0b", 200, false, serif);  // the serif face has no Hebrew
    ASSERT_EQ(l.glyphs.size(), 3u);
    EXPECT_EQ(l.glyphs[0].face.face->family(), "DejaVu Serif");
    EXPECT_EQ(l.glyphs[1].face.face->family(), "DejaVu Sans");
    EXPECT_NE(l.glyphs[1].glyph, 0u);
    EXPECT_EQ(l.glyphs[2].face.face->family(), "DejaVu Serif");
}

TEST(TextEngine, RightToLeftParagraphsReorderByTheBidiAlgorithm) {
    // A paragraph that starts right to left is right to left: its English phrase keeps its own
    // order in the middle, and its first word stands rightmost.
    const std::u32string text = U"\u05D0\u05D1 cd ef \u05D2\u05D3";
    auto runs = directionRuns(text);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].level, 1);
    EXPECT_EQ(runs[1].level, 2);
    EXPECT_EQ(runs[1].begin, 3u);
    EXPECT_EQ(runs[1].end, 8u);
    const auto& c = layoutOf(text, 300).places;
    // Left to right on screen: dalet gimel, c d, e f, bet alef.
    const size_t screenOrder[] = {10, 9, 3, 4, 6, 7, 1, 0};
    for (size_t k = 1; k < std::size(screenOrder); ++k)
        EXPECT_LT(c[screenOrder[k - 1]].x, c[screenOrder[k]].x) << screenOrder[k - 1] << " before " << screenOrder[k];
    // Brackets pair up: the closing one of "(cd)" inside right-to-left text mirrors with its opening one.
    auto paired = directionRuns(U"\u05D0 (cd) \u05D1");
    ASSERT_EQ(paired.size(), 3u);
    EXPECT_EQ(paired[1].begin, 3u);  // "cd" alone is left to right; both brackets stay right to left
    EXPECT_EQ(paired[1].end, 5u);
}

TEST(TextEngine, NumbersInsideRightToLeftTextKeepTheirOrder) {
    const std::u32string text = U"\u05D0\u05D1 123 \u05D2\u05D3";  // alef bet, 123, gimel dalet
    auto runs = directionRuns(text);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].level, 2);
    TextLayout l = layoutOf(text, 300);
    const auto& c = l.places;
    // Left to right on screen: dalet gimel, 1 2 3, bet alef.
    EXPECT_LT(c[8].x, c[7].x);
    EXPECT_LT(c[7].x, c[3].x);
    EXPECT_LT(c[3].x, c[4].x);
    EXPECT_LT(c[4].x, c[5].x);
    EXPECT_LT(c[5].x, c[1].x);
    EXPECT_LT(c[1].x, c[0].x);
    // Left-to-right text around a right-to-left word keeps its place.
    TextLayout mixed = layoutOf(U"ab \u05D0\u05D1 cd", 300);
    EXPECT_LT(mixed.places[0].x, mixed.places[4].x);
    EXPECT_LT(mixed.places[4].x, mixed.places[3].x);
    EXPECT_LT(mixed.places[3].x, mixed.places[6].x);
}
