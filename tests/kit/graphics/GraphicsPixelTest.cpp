// Graphics drawn by Cairo and compared with reference images and exact pixels.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.hpp"
#include "kit/display/BitmapData.hpp"
#include "kit/geom/Matrix.hpp"
#include "support/ReferenceImage.hpp"

using namespace nme;
using nme::test::alphaAt;
using nme::test::argbAt;
using nme::test::call;
using nme::test::numbers;

namespace {

// Wraps Matrix::createGradientBox so that a fill's box can be written inline: width, height,
// rotation, then the box's x and y offset.
rt::Ref<Matrix> gradientBox(double w, double h, double rotation, double x, double y) {
    auto m = rt::make<Matrix>();
    m->createGradientBox(w, h, rotation, x, y);
    return m;
}

// A 4x4 checker of 2x2 red and blue cells.
rt::Ref<BitmapData> checker() {
    auto b = rt::make<BitmapData>(4, 4, true, 0xFFFF0000u);
    // (x / 2 + y / 2) % 2 is odd for the top right and bottom left 2x2 cells. Those turn blue, and
    // the others keep the red they were created with.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if ((x / 2 + y / 2) % 2) b->setPixel32(x, y, 0xFF0000FFu);
    return b;
}

}  // namespace

TEST(GraphicsPixels, SolidFillsWithAlphaAndShapes) {
    auto g = rt::make<Graphics>();
    call(*g, "beginFill", 0xFF0000);
    g->drawRect(2, 2, 20, 12);
    call(*g, "beginFill", 0x0000FF, 0.5);
    g->drawCircle(22, 14, 8);
    call(*g, "beginFill", 0x00AA00);
    g->drawRoundRect(4, 20, 18, 10, 8, 8);
    g->drawEllipse(26, 2, 10, 6);
    g->endFill();
    Surface s = test::renderAt1(*g, 40, 32);
    EXPECT_EQ(argbAt(s, 5, 5), 0xFFFF0000u);
    // Half-transparent blue over red: premultiplied mix of the two.
    uint32_t mixed = argbAt(s, 20, 12);
    // (20, 12) is inside both the red rectangle and the half blue circle. Blending 0.5 blue over
    // full red gives about 128 red and 128 blue at full alpha.
    EXPECT_EQ(mixed >> 24, 0xFFu);
    EXPECT_NEAR(int((mixed >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(int(mixed & 0xFF), 128, 2);
    // (28, 14) is 6 from the circle's centre but right of the red rectangle, which ends at x 22,
    // so only the half alpha blue lies there.
    EXPECT_EQ(argbAt(s, 28, 14) >> 24, 128u);
    EXPECT_EQ(alphaAt(s, 0, 0), 0u);
    // The round rectangle's corner is cut off.
    EXPECT_EQ(alphaAt(s, 4, 20), 0u);
    EXPECT_EQ(argbAt(s, 12, 25), 0xFF00AA00u);
    EXPECT_TRUE(matchesReference(s, "solid_fills"));
}

TEST(GraphicsPixels, StrokesWithCapsAndJoints) {
    auto g = rt::make<Graphics>();
    const char* caps[] = {"none", "round", "square"};
    const char* joints[] = {"miter", "round", "bevel"};
    for (int i = 0; i < 3; ++i) {
        call(*g, "lineStyle", 6, 0x000000, 1, false, "normal", caps[i], joints[i], 10);
        // Columns start at x 8, 28 and 48: butt caps with a miter, round caps with a round joint,
        // and square caps with a bevel. Each is a sharp V with its apex at y 8, drawn with a miter
        // limit of 10.
        double x = 8 + i * 20;
        g->moveTo(x, 30);
        g->lineTo(x + 6, 8);
        g->lineTo(x + 12, 30);
    }
    Surface s = test::renderAt1(*g, 68, 40);
    // Butt caps end at the end point, square caps reach 3 pixels beyond it.
    EXPECT_LT(alphaAt(s, 8, 32), 40u);
    EXPECT_GT(alphaAt(s, 48, 32), 200u);
    // The miter joint reaches higher than the bevel.
    EXPECT_GT(alphaAt(s, 14, 4), 100u);
    EXPECT_LT(alphaAt(s, 54, 4), 40u);
    EXPECT_TRUE(matchesReference(s, "strokes_caps_joints"));
}

TEST(GraphicsPixels, LinearRadialAndFocalGradients) {
    auto g = rt::make<Graphics>();
    auto colors = numbers({0xFF0000, 0x0000FF});
    auto alphas = numbers({1, 1});
    auto ratios = numbers({0, 255});
    // Four quadrants: linear red to blue across the top left, a radial gradient centred at (16,
    // 32), a radial gradient with focal ratio 0.8 in the bottom right, and a reflected linearRGB
    // gradient in the top right.
    call(*g, "beginGradientFill", "linear", colors, alphas, ratios, gradientBox(32, 16, 0, 0, 0));
    g->drawRect(0, 0, 32, 16);
    call(*g, "beginGradientFill", "radial", colors, alphas, ratios, gradientBox(32, 32, 0, 0, 16));
    g->drawRect(0, 16, 32, 32);
    call(*g, "beginGradientFill", "radial", colors, alphas, ratios, gradientBox(32, 32, 0, 32, 16), "pad", "rgb", 0.8);
    g->drawRect(32, 16, 32, 32);
    call(*g, "beginGradientFill", "linear", colors, alphas, ratios, gradientBox(8, 16, 0, 32, 0), "reflect",
         "linearRGB");
    // The reflected box is 8 wide at x 32. x 33 is 1 into the first period, which runs red to
    // blue, and x 47 is 1 short of the end of the second, which runs blue back to red, so both sit
    // near the red end.
    g->drawRect(32, 0, 32, 16);
    g->endFill();
    Surface s = test::renderAt1(*g, 64, 48);
    EXPECT_GT((argbAt(s, 1, 8) >> 16) & 0xFF, 230u);
    EXPECT_GT(argbAt(s, 30, 8) & 0xFF, 230u);
    EXPECT_GT((argbAt(s, 16, 32) >> 16) & 0xFF, 230u);  // radial centre is the first colour
    // The focal point moves the first colour towards the right edge.
    EXPECT_GT((argbAt(s, 56, 32) >> 16) & 0xFF, (argbAt(s, 40, 32) >> 16) & 0xFF);
    // Reflect: the pattern comes back, so both ends of a period match.
    EXPECT_NEAR(int((argbAt(s, 33, 8) >> 16) & 0xFF), int((argbAt(s, 47, 8) >> 16) & 0xFF), 40);
    EXPECT_TRUE(matchesReference(s, "gradients"));
}

TEST(GraphicsPixels, BitmapFillsRepeatOrClamp) {
    auto g = rt::make<Graphics>();
    auto bitmap = checker();
    call(*g, "beginBitmapFill", bitmap);
    // With no matrix the 4x4 checker tiles from the origin: x 4 starts a second tile's red cell
    // and x 6 its blue one.
    g->drawRect(0, 0, 16, 16);
    auto scaled = rt::make<Matrix>(2, 0, 0, 2, 16, 0);
    // Scale 2 and an offset of 16 make each checker pixel 2x2 and each cell 4x4 from x 16, so x 17
    // is red and x 21 is blue. The third argument turns repeat off.
    call(*g, "beginBitmapFill", bitmap, scaled, false);
    g->drawRect(16, 0, 16, 16);
    g->endFill();
    Surface s = test::renderAt1(*g, 32, 16);
    EXPECT_EQ(argbAt(s, 4, 0), 0xFFFF0000u);  // the tile repeats
    EXPECT_EQ(argbAt(s, 6, 0), 0xFF0000FFu);
    EXPECT_EQ(argbAt(s, 17, 1), 0xFFFF0000u);
    EXPECT_EQ(argbAt(s, 21, 1), 0xFF0000FFu);
    // Without repeat the edge pixels stretch on: no second red cell at x 24..27 of row 1.
    EXPECT_EQ(argbAt(s, 29, 1), 0xFF0000FFu);
    EXPECT_TRUE(matchesReference(s, "bitmap_fills"));
}

TEST(GraphicsPixels, ImageRectangleTakesTheBitmapOnceAtItsMatrix) {
    // The SVG image path: fill (5, 7, 40, 30) with a 20 x 10 bitmap scaled by 2 and 3, not tiled.
    auto b = rt::make<BitmapData>(20, 10, true, 0xFF00FF00u);
    auto g = rt::make<Graphics>();
    // The 20 x 10 bitmap, scaled by 2 and 3 and moved to (5, 7), covers exactly the 40 x 30
    // rectangle that is drawn. The fourth argument, smoothing, is off.
    call(*g, "beginBitmapFill", b, rt::make<Matrix>(2, 0, 0, 3, 5, 7), false, false);
    g->drawRect(5, 7, 40, 30);
    g->endFill();
    Surface s = test::renderAt1(*g, 50, 40);
    EXPECT_EQ(argbAt(s, 5, 7), 0xFF00FF00u);
    // (44, 36) is the last pixel inside both the rectangle and the scaled bitmap; x 46 is past
    // both.
    EXPECT_EQ(argbAt(s, 44, 36), 0xFF00FF00u);
    EXPECT_EQ(alphaAt(s, 46, 20), 0u);
    geom::Box bounds = g->localBounds();
    EXPECT_DOUBLE_EQ(bounds.width, 40);
    EXPECT_DOUBLE_EQ(bounds.height, 30);
}

TEST(GraphicsPixels, DrawPathWinding) {
    // Two squares, the inner one drawn in the same direction: non-zero fills the middle,
    // even-odd leaves a hole.
    auto commands = numbers({1, 2, 2, 2, 2, 1, 2, 2, 2, 2});
    // Commands 1 and 2 are move and line, and each takes one pair from data, so the ten commands
    // use the twenty numbers.
    auto data = numbers({0, 0, 20, 0, 20, 20, 0, 20, 0, 0, 5, 5, 15, 5, 15, 15, 5, 15, 5, 5});
    for (const char* winding : {"evenOdd", "nonZero"}) {
        auto g = rt::make<Graphics>();
        call(*g, "beginFill", 0x000000);
        call(*g, "drawPath", commands, data, winding);
        g->endFill();
        Surface s = test::renderAt1(*g, 20, 20);
        EXPECT_EQ(alphaAt(s, 2, 2), 255u) << winding;
        // (10, 10) is inside both squares, which are wound the same way. Non-zero counts 2 and
        // fills it; even-odd finds an even count and leaves the hole. The hit test agrees.
        EXPECT_EQ(alphaAt(s, 10, 10), std::string(winding) == "nonZero" ? 255u : 0u) << winding;
        EXPECT_EQ(g->hitTestLocal(10, 10), std::string(winding) == "nonZero") << winding;
    }
}

TEST(GraphicsPixels, DrawPathWideCommandsAndCurves) {
    auto g = rt::make<Graphics>();
    call(*g, "beginFill", 0xFF0000);
    // WIDE_MOVE_TO, WIDE_LINE_TO, CURVE_TO, CUBIC_CURVE_TO; short data ends the path quietly.
    call(*g, "drawPath", numbers({4, 5, 3, 6, 2}),
         numbers({9, 9, 0, 0, 9, 9, 20, 0, 25, 10, 20, 20, 10, 25, 5, 25, 0, 20, 1}));
    g->endFill();
    Surface s = test::renderAt1(*g, 30, 30);
    // Reading in order, the commands take 4, 4, 4 and 6 numbers: a wide move to (0, 0), a wide
    // line to (20, 0), a curve to (20, 20) and a cubic to (0, 20). That leaves only one of the 19
    // numbers for the final line, which needs two.
    EXPECT_EQ(alphaAt(s, 10, 10), 255u);
}

TEST(GraphicsPixels, TrianglesSolidMappedAndCulled) {
    auto g = rt::make<Graphics>();
    call(*g, "beginFill", 0x00FF00);
    // Two triangles of a square, the second clockwise on screen.
    call(*g, "drawTriangles", numbers({0, 0, 16, 0, 16, 16, 0, 16}), numbers({0, 1, 2, 0, 2, 3}));
    call(*g, "beginBitmapFill", checker());
    // The uvt data maps the square 16..32 onto the whole checker, stretching each texel to 4x4
    // pixels. So (17, 5) falls in texel (0, 1), red, and (30, 2) falls in texel (3, 0), blue.
    call(*g, "drawTriangles", numbers({16, 0, 32, 0, 32, 16, 16, 16}), numbers({0, 1, 2, 0, 2, 3}),
         numbers({0, 0, 1, 0, 1, 1, 0, 1}));
    call(*g, "beginFill", 0x0000FF);
    // There are no indices, so the six vertices form two triangles in turn, and there is no uvt
    // data. Positive culling drops any triangle that turns that way.
    call(*g, "drawTriangles", numbers({0, 20, 10, 20, 0, 30, 20, 20, 20, 30, 30, 20}), rt::Dynamic(), rt::Dynamic(),
         "positive");
    g->endFill();
    Surface s = test::renderAt1(*g, 32, 32);
    // The indices split the green square into (0, 1, 2) and (0, 2, 3). (3, 12) lies in the second,
    // clockwise one, so with no culling both triangles are drawn.
    EXPECT_EQ(argbAt(s, 3, 12), 0xFF00FF00u);
    EXPECT_EQ(argbAt(s, 17, 5), 0xFFFF0000u);  // mapped: the checker's red corner
    EXPECT_EQ(argbAt(s, 30, 2), 0xFF0000FFu);
    // (0,20) (10,20) (0,30) turns positively and is culled; the other stays.
    EXPECT_EQ(alphaAt(s, 2, 22), 0u);
    EXPECT_EQ(argbAt(s, 21, 22), 0xFF0000FFu);
    EXPECT_TRUE(matchesReference(s, "triangles"));
}

TEST(GraphicsPixels, EndedLineStyleDrawsNoStroke) {
    auto g = rt::make<Graphics>();
    call(*g, "lineStyle", 4, 0xFF0000);
    g->moveTo(0, 5);
    g->lineTo(10, 5);
    // lineStyle with no arguments ends stroking, so the segment from x 10 to 20 draws nothing.
    call(*g, "lineStyle");
    g->lineTo(20, 5);
    Surface s = test::renderAt1(*g, 24, 10);
    EXPECT_EQ(argbAt(s, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(alphaAt(s, 16, 5), 0u);
}

TEST(GraphicsPixels, LineGradientAndStrokeScaleModes) {
    auto g = rt::make<Graphics>();
    call(*g, "lineStyle", 4, 0, 1, false, "normal");
    // The 20 wide gradient box starts red at x 0 and ends blue at x 20, so at 4x device x 2 is
    // near red and device x 77 is near blue.
    call(*g, "lineGradientStyle", "linear", numbers({0xFF0000, 0x0000FF}), numbers({1, 1}), numbers({0, 255}),
         gradientBox(20, 4, 0, 0, 0));
    g->moveTo(0, 2);
    g->lineTo(20, 2);
    // Scale mode none keeps this stroke 2 device pixels thick, centred on y 8, which is device row
    // 32. Rows 31 and 32 are covered and row 34 is not.
    call(*g, "lineStyle", 2, 0x00FF00, 1, false, "none");
    g->moveTo(0, 8);
    g->lineTo(20, 8);
    Surface s = test::renderAt1(*g, 80, 40, 4);  // drawn at 4x
    EXPECT_GT((argbAt(s, 2, 8) >> 16) & 0xFF, 200u);
    EXPECT_GT(argbAt(s, 77, 8) & 0xFF, 200u);
    // The normal stroke is 16 device pixels wide, the unscaled one stays 2.
    EXPECT_EQ(alphaAt(s, 40, 1), 255u);
    EXPECT_EQ(alphaAt(s, 40, 31), 255u);
    EXPECT_EQ(alphaAt(s, 40, 34), 0u);
}

TEST(GraphicsPixels, GraphicsDataDrawsLikeTheCalls) {
    auto direct = rt::make<Graphics>();
    call(*direct, "lineStyle", 2, 0x000000, 1, false, "normal", "round");
    call(*direct, "beginFill", 0xFF8800, 0.75);
    direct->drawRect(2, 2, 12, 12);
    direct->endFill();

    // Round caps meet at the path's closing corner as a round joint would.
    auto stroke = rt::Class::resolve("nme.display.GraphicsStroke")
                      ->construct(std::vector<rt::Dynamic>{2, false, rt::Dynamic(), "round"});
    // The stroke above takes thickness 2, pixel hinting false, a null scale mode and round caps.
    auto fill =
        rt::Class::resolve("nme.display.GraphicsSolidFill")->construct(std::vector<rt::Dynamic>{0xFF8800, 0.75});
    auto path = rt::Class::resolve("nme.display.GraphicsPath")->construct({});
    for (auto [cmd, x, y] :
         {std::tuple{"moveTo", 2, 2}, {"lineTo", 14, 2}, {"lineTo", 14, 14}, {"lineTo", 2, 14}, {"lineTo", 2, 2}})
        call(*path.asObject(), cmd, x, y);
    auto end = rt::Class::resolve("nme.display.GraphicsEndFill")->construct({});
    auto viaData = rt::make<Graphics>();
    viaData->drawGraphicsData(rt::make<rt::Array>(std::vector<rt::Dynamic>{stroke, fill, path, end}));

    Surface a = test::renderAt1(*direct, 16, 16), b = test::renderAt1(*viaData, 16, 16);
    int worst = 0;
    // Compares all four 8-bit channels of every pixel and keeps the largest difference, which may
    // be at most 2.
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF)));
    EXPECT_LE(worst, 2);
    // Alpha 0.75 of 255 is 191.25, stored as 191.
    EXPECT_EQ(argbAt(a, 8, 8) >> 24, 191u);
}

TEST(GraphicsPixels, TilesFromATilesheet) {
    auto sheet = rt::Class::resolve("nme.display.Tilesheet")->construct(std::vector<rt::Dynamic>{checker()});
    auto rect = rt::Class::resolve("nme.geom.Rectangle")->construct(std::vector<rt::Dynamic>{2, 0, 2, 2});
    // The rectangle (2, 0, 2, 2) is the checker's top right cell, which is blue, and the sheet's
    // first tile gets id 0.
    EXPECT_EQ(call(*sheet.asObject(), "addTileRect", rect).asInt(), 0);
    auto g = rt::make<Graphics>();
    // Tile 0 (blue) at (1, 1) scaled by 3, and again at (10, 1) at half alpha.
    call(*g, "drawTiles", sheet, numbers({1, 1, 0, 3, 1, 10, 1, 0, 1, 0.5}), false, 1 | 8);
    Surface s = test::renderAt1(*g, 16, 8);
    // With these flags each tile reads five numbers: x, y, id, scale and alpha. Tile 0 at (1, 1)
    // with scale 3 covers 1..7, and at (10, 1) with scale 1 it covers 10..12, so x 8 lies between
    // them.
    EXPECT_EQ(argbAt(s, 6, 6), 0xFF0000FFu);
    EXPECT_EQ(alphaAt(s, 8, 2), 0u);
    EXPECT_NEAR(int(alphaAt(s, 11, 2)), 128, 1);
}

TEST(GraphicsPixels, PixelHintingKeepsThinLinesOnWholePixels) {
    // A 1-pixel line at y = 4.3: hinted it covers one row fully, unhinted it smears over two.
    for (bool hinting : {false, true}) {
        auto g = rt::make<Graphics>();
        call(*g, "lineStyle", 1, 0x000000, 1, hinting, "normal", "none");
        // The line spans y 3.8 to 4.8, so unhinted it covers part of rows 3 and 4, while hinting
        // moves it onto row 4 alone.
        g->moveTo(0, 4.3);
        g->lineTo(10, 4.3);
        Surface s = test::renderAt1(*g, 10, 10);
        if (hinting) {
            EXPECT_EQ(alphaAt(s, 5, 4), 255u);
            EXPECT_EQ(alphaAt(s, 5, 3) + alphaAt(s, 5, 5), 0u);
        } else {
            EXPECT_LT(alphaAt(s, 5, 4), 255u);
            EXPECT_GT(alphaAt(s, 5, 3) + alphaAt(s, 5, 5), 0u);
        }
    }
}

TEST(GraphicsPixels, PathWindingTextOtherThanEvenOddWindsNonZero) {
    auto commands = numbers({1, 2, 2, 2, 2, 1, 2, 2, 2, 2});
    auto data = numbers({0, 0, 20, 0, 20, 20, 0, 20, 0, 0, 5, 5, 15, 5, 15, 15, 5, 15, 5, 5});
    auto g = rt::make<Graphics>();
    call(*g, "beginFill", 0);
    // Any winding text other than evenOdd, here spiral, fills the doubly wound middle. With no
    // winding the default is even-odd, which leaves the middle open.
    call(*g, "drawPath", commands, data, "spiral");
    EXPECT_TRUE(g->hitTestLocal(10, 10));
    auto plain = rt::make<Graphics>();
    call(*plain, "beginFill", 0);
    call(*plain, "drawPath", commands, data);  // no winding: even-odd
    EXPECT_FALSE(plain->hitTestLocal(10, 10));
}

TEST(GraphicsPixels, EnumerationValuesDrawLikeTheirTexts) {
    auto value = [](const char* enumName, const char* ctor) {
        rt::Class* c = rt::Class::resolve(enumName);
        EXPECT_NE(c, nullptr) << enumName;
        return c ? c->createEnum(c->enumIndexOf(ctor), {}) : rt::Dynamic();
    };
    auto draw = [&](const rt::Dynamic& type, const rt::Dynamic& spread, const rt::Dynamic& interp,
                    const rt::Dynamic& caps, const rt::Dynamic& joints, const rt::Dynamic& scale) {
        auto g = rt::make<Graphics>();
        auto m = rt::make<Matrix>();
        m->createGradientBox(8, 8, 0, 4, 4);
        call(*g, "beginGradientFill", type, numbers({0xFF0000, 0x00FF00}), numbers({1, 1}), numbers({0, 255}), m,
             spread, interp, 0.5);
        call(*g, "lineStyle", 3, 0x0000FF, 1, false, scale, caps, joints, 2);
        g->drawRect(2, 2, 20, 12);
        g->endFill();
        return test::renderAt1(*g, 24, 16, 2);
    };
    Surface byText = draw("radial", "reflect", "linearRGB", "square", "bevel", "none");
    Surface byEnum =
        draw(value("nme.display.GradientType", "RADIAL"), value("nme.display.SpreadMethod", "REFLECT"),
             value("nme.display.InterpolationMethod", "LINEAR_RGB"), value("nme.display.CapsStyle", "SQUARE"),
             value("nme.display.JointStyle", "BEVEL"), value("nme.display.LineScaleMode", "NONE"));
    EXPECT_EQ(byText.pixels, byEnum.pixels);
    Surface plain = draw("linear", "pad", "rgb", "round", "round", "normal");
    // A different set of options must change the picture, so options that did nothing could not
    // pass the equality above.
    EXPECT_NE(byText.pixels, plain.pixels);
}

TEST(GraphicsPixels, TileCountAndCopyFrom) {
    auto sheet = rt::Class::resolve("nme.display.Tilesheet")->construct(std::vector<rt::Dynamic>{checker()});
    call(*sheet.asObject(), "addTileRect",
         rt::Class::resolve("nme.geom.Rectangle")->construct(std::vector<rt::Dynamic>{0, 0, 2, 2}));
    auto g = rt::make<Graphics>();
    // Two tiles in the data, one drawn.
    call(*g, "drawTiles", sheet, numbers({0, 0, 0, 4, 0, 0}), false, 0, 1);
    auto copy = rt::make<Graphics>();
    copy->copyFrom(g.get());
    Surface s = test::renderAt1(*copy, 8, 2);
    EXPECT_EQ(argbAt(s, 1, 1), 0xFFFF0000u);
    // Each tile takes three numbers, x, y and id, with flags 0, and the final argument 1 draws
    // only the first of the two tiles. So (5, 1), inside the second tile at x 4, stays clear in
    // the copy too.
    EXPECT_EQ(alphaAt(s, 5, 1), 0u);
}
