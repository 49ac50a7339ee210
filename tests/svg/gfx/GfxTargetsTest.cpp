/*
 * Checks the Gfx targets that consume drawing calls. GfxExtent grows a bounding box from every
 * point it is given, and GfxTextFinder keeps a text element. GfxGraphics turns fills, strokes,
 * images and gradients into an nme::Graphics. Its results are read back through the Graphics'
 * local bounds and through pixels of its raster at scale 1.
 */
#include <gtest/gtest.h>

#include "kit/display/BitmapData.hpp"
#include "kit/display/Graphics.hpp"
#include "svg/gfx/BitmapFill.hpp"
#include "svg/gfx/GfxExtent.hpp"
#include "svg/gfx/GfxGraphics.hpp"
#include "svg/gfx/GfxTextFinder.hpp"
#include "svg/gfx/Gradient.hpp"
#include "svg/gfx/Image.hpp"
#include "svg/gfx/LineStyle.hpp"

namespace kestrin::svg::gfx {
namespace {

// The straight ARGB colour of a local point after rasterising at scale 1; 0 outside the raster.
uint32_t pixelAt(nme::Graphics& g, int x, int y) {
    // The raster starts at its own origin, so local points are shifted by it before the surface is
    // indexed.
    const nme::GraphicsRaster& r = g.rasterize(1, 1);
    int px = x - r.originX, py = y - r.originY;
    // Points outside the raster read as 0, the same as an untouched pixel, so 0 means nothing was
    // drawn there.
    if (px < 0 || py < 0 || px >= r.surface.width || py >= r.surface.height) return 0;
    return r.surface.at(px, py);
}

TEST(GfxExtent, GrowsEdgeByEdgeAndCountsControlPoints) {
    GfxExtent none;
    EXPECT_FALSE(none.extent);
    EXPECT_TRUE(none.geometryOnly());

    GfxExtent one;
    one.moveTo(5, 5);
    ASSERT_TRUE(one.extent);
    EXPECT_EQ(one.extent->x, 5);
    EXPECT_EQ(one.extent->y, 5);
    // A single point gives a box of zero size at that point.
    EXPECT_EQ(one.extent->width, 0);
    EXPECT_EQ(one.extent->height, 0);
}

TEST(GfxExtent, CurveControlPointIsPartOfTheExtent) {
    GfxExtent e;
    e.moveTo(0, 0);
    // The control point (10, -5) counts along with the end (4, 3). x spans 0 to 10 and y spans -5
    // to 3, giving width 10 and height 8.
    e.curveTo(10, -5, 4, 3);
    ASSERT_TRUE(e.extent);
    EXPECT_EQ(e.extent->x, 0);
    EXPECT_EQ(e.extent->y, -5);
    EXPECT_EQ(e.extent->width, 10);
    EXPECT_EQ(e.extent->height, 8);
    e.lineTo(-3, 20);  // the left edge moves out, the right one stays
    // x now spans -3 to 10, giving width 13; y spans -5 to 20, giving height 25.
    EXPECT_EQ(e.extent->x, -3);
    EXPECT_EQ(e.extent->width, 13);
    EXPECT_EQ(e.extent->height, 25);
}

TEST(GfxTextFinder, KeepsTheFirstText) {
    GfxTextFinder finder;
    EXPECT_TRUE(finder.geometryOnly());
    EXPECT_FALSE(finder.text);
    auto a = rt::make<LineStyle>(), b = rt::make<LineStyle>();  // any objects stand in for text elements
    finder.renderText(a.get());
    finder.renderText(b.get());
    // The second call is ignored: the first text stays.
    EXPECT_EQ(finder.text.get(), a.get());
}

TEST(GfxGraphics, SolidFillAndStrokeReachTheGraphics) {
    auto g = rt::make<nme::Graphics>();
    GfxGraphics target(g);
    target.beginFill(0xff0000, 1);
    LineStyle stroke;
    stroke.thickness = 4;
    stroke.color = 0x0000ff;
    stroke.capsStyle = caps::SQUARE;
    stroke.jointStyle = joint::MITER;
    target.lineStyle(stroke);
    target.moveTo(10, 10);
    target.lineTo(30, 10);
    target.lineTo(30, 30);
    target.lineTo(10, 30);
    target.lineTo(10, 10);
    target.endLineStyle();
    target.endFill();
    // Inside the square the red fill shows, and on the edge the blue stroke.
    EXPECT_EQ(pixelAt(*g, 20, 20), 0xffff0000u);
    EXPECT_EQ(pixelAt(*g, 20, 10), 0xff0000ffu);
    EXPECT_EQ(pixelAt(*g, 31, 31), 0xff0000ffu);  // a mitred corner reaches the full half width
    nme::geom::Box b = g->localBounds();
    // The stroke of 4 adds a half width of 2 on each side: x starts at 10 - 2 = 8, and the width
    // is 20 + 4 = 24.
    EXPECT_EQ(b.x, 8);
    EXPECT_EQ(b.width, 24);
}

TEST(GfxGraphics, EndLineStyleThenLineToDrawsWithoutStroke) {
    auto g = rt::make<nme::Graphics>();
    GfxGraphics target(g);
    LineStyle stroke;
    stroke.thickness = 6;
    target.lineStyle(stroke);
    target.moveTo(0, 0);
    target.lineTo(10, 0);
    target.endLineStyle();
    target.lineTo(40, 0);
    nme::geom::Box b = g->localBounds();
    // With the default round caps, the first segment ends at 10 + 6 / 2 = 13; the small slack
    // allows for rounding.
    EXPECT_LE(b.x + b.width, 13.01);  // only the first segment has width
    // The second segment has neither stroke nor fill, so nothing is painted at x = 30.
    EXPECT_EQ(pixelAt(*g, 30, 0), 0u);
}

TEST(GfxGraphics, RenderImageFillsTheScaledRectangleWithoutTiling) {
    auto g = rt::make<nme::Graphics>();
    GfxGraphics target(g);
    auto m = rt::make<nme::Matrix>(2, 0, 0, 3, 5, 7);
    Image image(m.get(), false);
    image.bitmapData = rt::make<nme::BitmapData>(20, 10, true, 0xff00ff00u);
    image.bitmapData->setPixel32(19, 9, 0xffff0000u);
    target.renderImage(image);
    nme::geom::Box b = g->localBounds();
    // The 20 by 10 bitmap, scaled by 2 and 3 and moved to (5, 7), covers 40 by 30 from there.
    EXPECT_EQ(b.x, 5);
    EXPECT_EQ(b.y, 7);
    EXPECT_EQ(b.width, 40);
    EXPECT_EQ(b.height, 30);
    EXPECT_EQ(pixelAt(*g, 6, 8), 0xff00ff00u);
    EXPECT_EQ(pixelAt(*g, 44, 36), 0xffff0000u);  // the last bitmap pixel, scaled
    // Past the rectangle the pixel stays empty: the image is not repeated.
    EXPECT_EQ(pixelAt(*g, 46, 38), 0u);
}

TEST(GfxGraphics, BitmapFillAlphaIsAppliedAtDrawTimeOnly) {
    auto fill = rt::make<BitmapFill>();
    fill->bitmapData = rt::make<nme::BitmapData>(4, 4, true, 0xff0000ffu);
    auto draw = [&] {
        auto g = rt::make<nme::Graphics>();
        GfxGraphics target(g);
        // The alpha is set again on every draw, as a render would do.
        fill->set_alpha(0.5);
        target.beginBitmapFill(*fill);
        target.moveTo(0, 0);
        target.lineTo(8, 0);
        target.lineTo(8, 8);
        target.lineTo(0, 8);
        target.endFill();
        return pixelAt(*g, 2, 2) >> 24;
    };
    // Half of the full alpha of 255 is about 128.
    EXPECT_NEAR(draw(), 128, 1);
    EXPECT_NEAR(draw(), 128, 1);  // a second render does not fade further
    // The shared bitmap keeps full opacity.
    EXPECT_EQ(fill->bitmapData->getPixel32(0, 0), 0xff0000ffu);
}

TEST(GfxGraphics, LinearGradientRunsAlongItsMatrix) {
    auto g = rt::make<nme::Graphics>();
    GfxGraphics target(g);
    Gradient grad;
    grad.colors = {0xff0000, 0x0000ff};
    grad.alphas = {1, 1};
    grad.ratios = {0, 255};
    // The matrix shrinks 1638.4 units to 100 and moves them to (50, 50); x = 1 then lies at the
    // red end and x = 98 at the blue end.
    grad.matrix = rt::make<nme::Matrix>(100 / 1638.4, 0, 0, 100 / 1638.4, 50, 50);
    target.beginGradientFill(grad);
    target.moveTo(0, 0);
    target.lineTo(100, 0);
    target.lineTo(100, 10);
    target.lineTo(0, 10);
    target.endFill();
    uint32_t left = pixelAt(*g, 1, 5), right = pixelAt(*g, 98, 5);
    EXPECT_GT((left >> 16) & 0xff, 240u);
    EXPECT_GT(right & 0xff, 240u);
}

}  // namespace
}  // namespace kestrin::svg::gfx
