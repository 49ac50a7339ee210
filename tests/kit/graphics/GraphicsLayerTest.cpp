// Layers, dashes, closing and long strokes of a Graphics, read back as pixels.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.hpp"

using namespace nme;
using nme::test::alphaAt;
using nme::test::argbAt;
using nme::test::call;

namespace {

ClipShape rectShape(double x, double y, double w, double h, FillRule rule = FillRule::NonZero) {
    ClipShape s;
    s.path.moveTo(x, y);
    s.path.lineTo(x + w, y);
    s.path.lineTo(x + w, y + h);
    s.path.lineTo(x, y + h);
    s.path.close();
    s.rule = rule;
    return s;
}

}  // namespace

TEST(GraphicsLayers, AFadedLayerIsOnePictureAndAClipCutsIt) {
    auto g = rt::make<Graphics>();
    // Two overlapping opaque squares in a layer at half opacity: the overlap shows the top one
    // only, at half, as a single picture would.
    g->beginLayer(0.5, {});
    call(*g, "beginFill", 0xFF0000);
    g->drawRect(0, 0, 12, 12);
    call(*g, "beginFill", 0x0000FF);
    g->drawRect(6, 0, 12, 12);
    g->endFill();
    g->endLayer();
    // A clip of two shapes, one with a hole by its own rule: the union of what each covers.
    ClipShape ring = rectShape(0, 20, 12, 12, FillRule::EvenOdd);
    ring.path.moveTo(3, 23), ring.path.lineTo(9, 23), ring.path.lineTo(9, 29), ring.path.lineTo(3, 29),
        ring.path.close();
    g->beginLayer(1, {ring, rectShape(20, 20, 8, 8)});
    call(*g, "beginFill", 0x00AA00);
    g->drawRect(0, 20, 30, 12);
    g->endFill();
    g->endLayer();
    Surface s = nme::test::renderAt1(*g, 32, 34);
    EXPECT_EQ(alphaAt(s, 9, 6), 0x80u);
    EXPECT_EQ(argbAt(s, 9, 6) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(alphaAt(s, 3, 6), 0x80u);
    EXPECT_EQ(alphaAt(s, 1, 21), 0xFFu);  // the ring
    EXPECT_EQ(alphaAt(s, 6, 26), 0u);  // its hole
    EXPECT_EQ(alphaAt(s, 16, 26), 0u);  // between the shapes
    EXPECT_EQ(alphaAt(s, 24, 24), 0xFFu);  // the second shape
}

TEST(GraphicsLayers, BoundsAndHitsKeepToTheClip) {
    auto g = rt::make<Graphics>();
    call(*g, "beginFill", 0x000000);
    g->drawRect(0, 0, 4, 4);  // outside any layer
    g->beginLayer(1, {rectShape(10, 10, 10, 5), rectShape(30, 30, 2, 2)});
    g->beginLayer(0.5, {});  // an unclipped layer inside keeps the outer cut
    call(*g, "beginFill", 0xFF0000);
    g->drawRect(0, 0, 25, 25);
    g->endFill();
    g->endLayer();
    g->endLayer();
    geom::Box b = g->localBounds();
    EXPECT_DOUBLE_EQ(b.x, 0);
    EXPECT_DOUBLE_EQ(b.y, 0);
    EXPECT_DOUBLE_EQ(b.right(), 25);  // the clip's box reaches to 32, the content to 25
    EXPECT_DOUBLE_EQ(b.bottom(), 25);
    EXPECT_TRUE(g->hitTestLocal(2, 2));
    EXPECT_TRUE(g->hitTestLocal(15, 12));
    EXPECT_FALSE(g->hitTestLocal(5, 12));  // drawn there, but outside the clip
    EXPECT_FALSE(g->hitTestLocal(22, 22));  // inside the clip's box, between its shapes

    // Content wholly outside its clip adds nothing.
    auto away = rt::make<Graphics>();
    away->beginLayer(1, {rectShape(50, 50, 5, 5)});
    call(*away, "beginFill", 0xFF0000);
    away->drawRect(0, 0, 10, 10);
    away->endFill();
    away->endLayer();
    EXPECT_TRUE(away->localBounds().isEmpty());
    EXPECT_FALSE(away->hitTestLocal(5, 5));
}

TEST(GraphicsLayers, LayersLeftOpenEndWithTheScene) {
    auto g = rt::make<Graphics>();
    g->endLayer();  // none open: ignored
    g->beginLayer(0.5, {});
    call(*g, "beginFill", 0xFF0000);
    g->drawRect(0, 0, 8, 8);
    Surface s = nme::test::renderAt1(*g, 8, 8);
    EXPECT_EQ(alphaAt(s, 4, 4), 0x80u);
}

TEST(GraphicsDashes, ListsThatCannotDashDrawSolid) {
    struct Case {
        std::vector<double> dashes;
        bool gapAt5;  // the line is off at x = 5 (inside the first gap of "4 2" patterns)
    } cases[] = {
        {{4, 2}, true},
        {{4, 2, 1}, true},  // odd lists repeat: 4 2 1 4 2 1
        {{0, 0}, false},  // no length at all
        {{4, -2}, false},  // a negative length
        {{4, std::nan("")}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        auto g = rt::make<Graphics>();
        call(*g, "lineStyle", 2.0, 0x000000, 1.0, false, "normal", "none");
        g->lineDash(c.dashes, 0);
        g->moveTo(0, 4);
        g->lineTo(30, 4);
        Surface s = nme::test::renderAt1(*g, 32, 8);
        EXPECT_EQ(alphaAt(s, 5, 4) == 0, c.gapAt5) << c.dashes.size() << " lengths";
        EXPECT_EQ(alphaAt(s, 2, 4), 0xFFu);
    }
}

TEST(GraphicsStrokes, APenStretchesTheStrokeAndAnUnusablePenStaysRound) {
    struct Case {
        geom::Affine pen;
        bool wideAcross;  // covers y = 6 of a line along y = 4 (only a pen 4 times as tall does)
    } cases[] = {
        {{1, 0, 0, 4, 0, 0}, true},
        {{1, 0, 0, 1, 0, 0}, false},
        {{1, 0, 0, 0, 0, 0}, false},  // singular
        {{std::nan(""), 0, 0, 1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        auto g = rt::make<Graphics>();
        call(*g, "lineStyle", 2.0, 0x000000, 1.0, false, "normal", "none");
        g->linePen(c.pen);
        g->moveTo(0, 4);
        g->lineTo(30, 4);
        Surface s = nme::test::renderAt1(*g, 32, 12);
        EXPECT_EQ(alphaAt(s, 15, 6) > 0x80, c.wideAcross) << c.pen.d;
        EXPECT_EQ(alphaAt(s, 15, 4), 0xFFu) << "the line is drawn whatever the pen";
    }
}

TEST(GraphicsStrokes, AClosedOutlineJoinsAtItsStart) {
    auto g = rt::make<Graphics>();
    call(*g, "lineStyle", 6.0, 0x000000, 1.0, false, "normal", "none", "miter");
    g->moveTo(8, 8);
    g->lineTo(24, 8);
    g->lineTo(24, 24);
    g->lineTo(8, 24);
    g->lineTo(8, 8);
    g->closePath();
    Surface s = nme::test::renderAt1(*g, 32, 32);
    EXPECT_EQ(alphaAt(s, 6, 6), 0xFFu);  // the mitred corner at the start
}

// A long stroke is drawn in pieces; where they meet, a translucent stroke shows no seam and a
// closed outline still joins at its start.
TEST(GraphicsStrokes, ALongTranslucentStrokeIsEvenWherePiecesMeet) {
    auto g = rt::make<Graphics>();
    call(*g, "lineStyle", 4.0, 0x0000FF, 0.5, false, "normal", "none", "miter");
    g->moveTo(10, 26);
    // Thousands of tiny steps in place, so the pieces can only meet on the long side after them.
    for (int i = 0; i < 5000; ++i) g->lineTo(i % 2 ? 10 : 10.5, 26);
    g->lineTo(90, 26);
    g->lineTo(90, 40);
    g->lineTo(10, 40);
    g->closePath();
    Surface s = nme::test::renderAt1(*g, 100, 50);
    for (int x = 14; x < 88; ++x) ASSERT_EQ(alphaAt(s, x, 26), 0x80u) << "at x " << x;
    EXPECT_EQ(alphaAt(s, 9, 25), 0x80u);  // the start's corner, joined
}
