// Bounds, hit tests and the raster cache of Graphics.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.hpp"
#include "kit/display/BitmapData.hpp"

using namespace nme;
using nme::test::call;

TEST(GraphicsModel, HitTestFollowsTheCircleNotItsBox) {
    auto g = rt::make<Graphics>();
    call(*g, "beginFill", 0xFF0000);
    g->drawCircle(50, 50, 40);
    g->endFill();
    EXPECT_TRUE(g->hitTestLocal(50, 50));
    // (85, 50) is 35 from the centre, inside the radius 40; (95, 50) below is 45 away.
    EXPECT_TRUE(g->hitTestLocal(85, 50));
    EXPECT_FALSE(g->hitTestLocal(14, 14));  // inside the bounding box, outside the circle
    EXPECT_FALSE(g->hitTestLocal(95, 50));
}

TEST(GraphicsModel, RoundRectCornersFollowTheirRadii) {
    auto g = rt::make<Graphics>();
    call(*g, "beginFill", 0);
    // Top left 10, top right 0, bottom left 0, bottom right 100 (capped at half the side, 20).
    g->drawRoundRectComplex(0, 0, 40, 40, 10, 0, 0, 100);
    // (1, 1) is about 12.7 from the top left corner's centre (10, 10), outside its radius 10. No
    // endFill is needed for the fill to be hit.
    EXPECT_FALSE(g->hitTestLocal(1, 1));
    EXPECT_TRUE(g->hitTestLocal(39.5, 0.5));
    EXPECT_TRUE(g->hitTestLocal(0.5, 39.5));
    // The bottom right radius is capped at 20, which centres that corner at (20, 20): (36, 36) is
    // 22.6 away and outside, while (20, 39) below is 19 away and inside.
    EXPECT_FALSE(g->hitTestLocal(36, 36));
    EXPECT_TRUE(g->hitTestLocal(20, 39));
}

TEST(GraphicsModel, StrokesCountForHitsAndBounds) {
    auto g = rt::make<Graphics>();
    call(*g, "lineStyle", 4, 0x000000);
    g->moveTo(0, 0);
    g->lineTo(20, 0);
    // Thickness 4 reaches 2 to either side of y 0, so y 1.5 hits and y 3 misses.
    EXPECT_TRUE(g->hitTestLocal(10, 1.5));
    EXPECT_FALSE(g->hitTestLocal(10, 3));
    geom::Box b = g->localBounds();
    EXPECT_NEAR(b.x, -2, 1e-6);  // round caps reach half the thickness beyond the ends
    EXPECT_NEAR(b.y, -2, 1e-6);
    EXPECT_NEAR(b.width, 24, 1e-6);
    EXPECT_NEAR(b.height, 4, 1e-6);
}

TEST(GraphicsModel, BoundsOfFillsAndEmptyGraphics) {
    auto g = rt::make<Graphics>();
    EXPECT_TRUE(g->localBounds().isEmpty());
    call(*g, "beginFill", 0);
    g->drawRect(-5, 3, 10, 4);
    geom::Box b = g->localBounds();
    EXPECT_DOUBLE_EQ(b.x, -5);
    EXPECT_DOUBLE_EQ(b.y, 3);
    EXPECT_DOUBLE_EQ(b.width, 10);
    EXPECT_DOUBLE_EQ(b.height, 4);
    g->clear();
    EXPECT_TRUE(g->localBounds().isEmpty());
    // Pen moves that draw nothing add nothing, wherever they are.
    call(*g, "lineStyle", 2, 0);
    g->moveTo(50, 50);
    g->lineTo(60, 50);
    call(*g, "beginFill", 0);
    g->moveTo(90, 90);
    g->endFill();
    b = g->localBounds();
    // The stroke from x 50 to 60 with thickness 2 spans 49..61, width 12. The lone moveTo(90, 90)
    // under the fill adds no point.
    EXPECT_NEAR(b.x, 49, 1e-6);
    EXPECT_NEAR(b.width, 12, 1e-6);
    g->clear();
    EXPECT_FALSE(g->hitTestLocal(0, 5));
}

TEST(GraphicsModel, RasterIsKeptWhileNothingChanges) {
    auto g = rt::make<Graphics>();
    call(*g, "beginFill", 0x00FF00);
    g->drawRect(10, 10, 20, 10);
    // The counter is shared by every Graphics, so only its change across these calls is checked:
    // the five later calls at the same scale reuse the one raster.
    uint64_t total = Graphics::totalRasterizations();
    const GraphicsRaster& r = g->rasterize(1, 1);
    EXPECT_EQ(g->rasterCount(), 1u);
    for (int frame = 0; frame < 5; ++frame) g->rasterize(1, 1);
    EXPECT_EQ(g->rasterCount(), 1u);
    EXPECT_EQ(Graphics::totalRasterizations(), total + 1);
    // Placement: the surface's origin pixel maps back to local coordinates.
    EXPECT_EQ(r.originX, 9);
    EXPECT_EQ(r.surface.at(15 - r.originX, 15 - r.originY), 0xFF00FF00u);
    // Origin 9 and width 22 leave one pixel of margin on each side of the 20 wide rectangle,
    // covering x 9..30.
    EXPECT_EQ(r.surface.width, 22);

    uint64_t v = g->version();
    // Each scale keeps its own raster, so scale 2 adds a second one.
    g->rasterize(2, 2);
    EXPECT_EQ(g->rasterCount(), 2u);
    EXPECT_EQ(g->version(), v);  // a new scale is no content change
    g->lineTo(0, 0);
    EXPECT_NE(g->version(), v);
    // Once the content has changed, scale 2 is drawn again, and the count reaches 3 instead of
    // reusing the raster made at that scale.
    g->rasterize(2, 2);
    EXPECT_EQ(g->rasterCount(), 3u);
}

TEST(GraphicsModel, UnscaledStrokesFitTheRasterAtSmallScales) {
    auto g = rt::make<Graphics>();
    call(*g, "lineStyle", 8, 0x000000, 1, false, "none");
    g->moveTo(0, 0);
    g->lineTo(100, 0);
    // At scale 0.1 the 100 long line spans 10 device pixels, so x 5 is its middle.
    const GraphicsRaster& r = g->rasterize(0.1, 0.1);
    // The line stays 8 device pixels thick: rows -4..3 around y 0, all inside the raster.
    ASSERT_LE(r.originY, -4);
    EXPECT_EQ(r.surface.at(5 - r.originX, -4 - r.originY) >> 24, 255u);
    EXPECT_EQ(r.surface.at(5 - r.originX, 3 - r.originY) >> 24, 255u);
}

TEST(GraphicsModel, BitmapFillChangesMoveTheVersion) {
    auto b = rt::make<BitmapData>(4, 4);
    auto g = rt::make<Graphics>();
    call(*g, "beginBitmapFill", b);
    g->drawRect(0, 0, 4, 4);
    g->rasterize(1, 1);
    uint64_t v = g->version();
    g->rasterize(1, 1);
    EXPECT_EQ(g->rasterCount(), 1u);
    // Writing a pixel of the fill's bitmap moves the Graphics' version, even though no drawing
    // call was made on the Graphics.
    b->setPixel32(1, 1, 0xFF000000u);
    EXPECT_NE(g->version(), v);
    const GraphicsRaster& r = g->rasterize(1, 1);
    EXPECT_EQ(g->rasterCount(), 2u);
    EXPECT_EQ(r.surface.at(1 - r.originX, 1 - r.originY), 0xFF000000u);
}

TEST(GraphicsModel, BadScalesAndEmptyContentGiveEmptyRasters) {
    auto g = rt::make<Graphics>();
    EXPECT_TRUE(g->rasterize(1, 1).surface.empty());
    call(*g, "beginFill", 0);
    // The 1e7 square is far larger than any raster, so it tests both the bad scales before it and
    // the size cap after.
    g->drawRect(0, 0, 1e7, 1e7);
    EXPECT_TRUE(g->rasterize(0, 1).surface.empty());
    EXPECT_TRUE(g->rasterize(NAN, 1).surface.empty());
    // Huge content is cut at the raster limit instead of allocating without bound.
    const GraphicsRaster& r = g->rasterize(1, 1);
    EXPECT_LE(r.surface.width, Graphics::kMaxRasterSide);
}

TEST(GraphicsModel, DataClassDefaults) {
    // Data classes are built by name with no arguments, and their defaults are read back through
    // reflection.
    auto path = rt::Class::resolve("nme.display.GraphicsPath")->construct({});
    EXPECT_EQ(rt::toString(rt::getField(path, rt::String("winding"))), "evenOdd");
    auto fill = rt::Class::resolve("nme.display.GraphicsSolidFill")->construct({});
    EXPECT_EQ(rt::getField(fill, rt::String("alpha")).asFloat(), 1.0);
    auto stroke = rt::Class::resolve("nme.display.GraphicsStroke")->construct({});
    EXPECT_TRUE(std::isnan(rt::getField(stroke, rt::String("thickness")).asFloat()));
    EXPECT_EQ(rt::getField(stroke, rt::String("miterLimit")).asFloat(), 3.0);
    auto* data = rt::Class::resolve("nme.display.IGraphicsData");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->isInstance(fill));
}

TEST(GraphicsModel, NumbersThatAreNotFiniteDrawNothingAndBreakNothing) {
    auto g = rt::make<Graphics>();
    // A fill with a NaN alpha, then a move, a line, a round rectangle and a circle with numbers
    // that are not finite; none of these may stop the later drawing.
    call(*g, "beginFill", 0xFF0000, NAN);
    g->moveTo(NAN, 0);
    g->lineTo(INFINITY, 5);
    g->drawRoundRect(0, 0, 10, 10, NAN, NAN);
    g->drawCircle(NAN, 5, 5);
    call(*g, "beginFill", 0x00FF00);
    g->drawRect(20, 0, 10, 10);
    // Triangles with a NaN vertex come after the sound rectangle, so they must not undo it.
    call(*g, "drawTriangles", test::numbers({NAN, 0, 10, 0, 0, 10}));
    const GraphicsRaster& r = g->rasterize(1, 1);
    ASSERT_FALSE(r.surface.empty());
    // The later, sound rectangle is still drawn and hit.
    EXPECT_EQ(r.surface.at(25 - r.originX, 5 - r.originY), 0xFF00FF00u);
    EXPECT_TRUE(g->hitTestLocal(25, 5));
    // A NaN point hits nothing even though the Graphics has content.
    EXPECT_FALSE(g->hitTestLocal(NAN, 5));
}
