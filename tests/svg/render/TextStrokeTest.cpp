// The stroke band of drawn text: around the glyphs' edges, inside and outside by half the
// width, and nowhere else.
#include <gtest/gtest.h>

#include "kit/display/BitmapData.hpp"
#include "svg/render/TextStroke.hpp"

namespace kestrin::svg::render {
namespace {

TEST(TextStroke, BandLiesAroundTheEdgesOnly) {
    // A solid 10 x 10 block in a 20 x 20 bitmap, as glyph coverage.
    auto glyphs = rt::make<nme::BitmapData>(20, 20, true, 0);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x) glyphs->surface().at(x, y) = 0xFF000000u;
    auto band = textStrokeBand(*glyphs, 2, 0x0000FF);
    auto alpha = [&](int x, int y) { return int(band->surface().at(x, y) >> 24); };
    EXPECT_EQ(alpha(10, 10), 0);  // deep inside
    EXPECT_EQ(alpha(1, 10), 0);  // far outside
    EXPECT_EQ(alpha(4, 10), 255);  // just outside the edge
    EXPECT_EQ(alpha(5, 10), 255);  // just inside it
    EXPECT_EQ(band->surface().at(4, 10) & 0xFFFFFFu, 0x0000FFu);
}

}  // namespace
}  // namespace kestrin::svg::render
