// Turned glyphs past what the corpus shows: any angle a rotate list gives turns its glyph by
// what is left after whole turns, and a list that cannot be read leaves the glyphs upright.
#include <gtest/gtest.h>

#include "RenderSupport.hpp"

namespace kestrin::svg::test {
namespace {

int darkPixels(const nme::BitmapData& b) {
    int dark = 0;
    for (int y = 0; y < b.get_height(); ++y)
        for (int x = 0; x < b.get_width(); ++x)
            if ((b.getPixel32(x, y) & 0xFF) < 128) ++dark;
    return dark;
}

TEST(TextTurns, EveryAngleShowsTheGlyph) {
    const char* upright = "0";
    const std::string document =
        "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'>"
        "<text x='12' y='26' font-size='20' rotate='%'>W</text></svg>";
    auto render = [&](const char* rotate) {
        std::string text = document;
        text.replace(text.find('%'), 1, rotate);
        return darkPixels(*renderOnWhite(text));
    };
    const int expected = render(upright);
    ASSERT_GT(expected, 20);
    for (const char* rotate : {"1e308", "-1e308", "720", "-45", "nonsense", "1e999"}) {
        const int dark = render(rotate);
        // The same glyph turned covers about as many pixels.
        EXPECT_GT(dark, expected / 2) << rotate;
        EXPECT_LT(dark, expected * 2) << rotate;
    }
}

}  // namespace
}  // namespace kestrin::svg::test
