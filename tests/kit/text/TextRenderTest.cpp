// Drawn text: ink where the glyphs are, in the run's colour, and a reference image.
#include <gtest/gtest.h>

#include "kit/render/PixelCheck.hpp"
#include "kit/text/GlyphCache.hpp"
#include "kit/text/TextRaster.hpp"

using namespace nme;
using namespace nme::text;

namespace {

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

// The bounds of pixels darker than mid grey.
Box inkBox(const Surface& s) {
    Box b;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (((s.at(x, y) >> 8) & 0xFF) < 128) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

Surface render(std::u32string_view text, const CharFormat& f, int w, int h, double scale = 1) {
    std::vector<FormatSpan> spans{{0, text.size(), f}};
    TextLayout layout = TextLayout::build({text, &spans, f, double(w), false});
    Surface s(int(w * scale), int(h * scale), 0xFFFFFFFF);
    drawLayout(pixelsOf(s), layout, scale, 0, 0);
    return s;
}

}  // namespace

TEST(TextRender, DarkHelloOnWhite) {
    CharFormat f;
    f.size = 20;
    f.color = 0x202020;
    Surface s = render(U"Hello", f, 64, 28);
    Box ink = inkBox(s);
    // Ink starts near the gutter, the capital reaches up to the cap height below the line top and
    // the baseline sits at the ascent.
    EXPECT_GE(ink.x0, 2);
    EXPECT_LE(ink.x0, 6);
    EXPECT_GE(ink.y0, 4);
    EXPECT_LE(ink.y0, 7);
    EXPECT_NEAR(ink.y1, 2 + 20 * 0.928, 1.5);
    EXPECT_GT(ink.x1, 45);
    EXPECT_LT(ink.x1, 60);
    nme::test::expectMatchesReference(s, "hello", 24);
}

TEST(TextRender, ColourUnderlineAndScale) {
    CharFormat f;
    f.size = 16;
    f.color = 0xFF0000;
    f.underline = true;
    Surface s = render(U"Red", f, 48, 24);
    bool red = false;
    for (uint32_t p : s.pixels) red = red || (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 40);
    EXPECT_TRUE(red);
    nme::test::expectMatchesReference(s, "red-underline", 24);
    // Twice the scale draws glyphs twice as tall.
    CharFormat black;
    black.size = 16;
    Box one = inkBox(render(U"H", black, 24, 24, 1));
    Box two = inkBox(render(U"H", black, 24, 24, 2));
    EXPECT_NEAR(two.y1 - two.y0, 2 * (one.y1 - one.y0), 2);
}

TEST(TextRender, RedrawingUsesTheGlyphCache) {
    CharFormat f;
    f.size = 17.5;
    render(U"cache me", f, 100, 30);
    const uint64_t before = GlyphCache::instance().rasterisations();
    render(U"cache me", f, 100, 30);
    EXPECT_EQ(GlyphCache::instance().rasterisations(), before);
}
