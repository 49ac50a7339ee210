/*
 * Exercises path segments drawn into a RecordingGfx, which records each call as text. Each
 * segment's toGfx emits Gfx calls and updates the shared RenderContext: it maps coordinates
 * through the context's affine and moves the pen (lastX/lastY). Only a move sets the sub-path
 * start (firstX/firstY). drawArc puts the pen on an arc's start point and wipes the recording, so
 * the arc's own calls and end points are all that remain. The arc tests check point counts, that
 * every point lies on the curve, radius correction, degenerate and non-finite input, and rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "svg/PathSegment.hpp"
#include "svg/RecordingGfx.hpp"

namespace kestrin::svg {
namespace {

using test::RecordingGfx;

// Recorder plus context for one drawing; the default Affine leaves coordinates as given, which the
// cubic test relies on when it compares against the unmapped quadratics.
struct Drawn {
    RecordingGfx gfx;
    gfx::RenderContext context{nme::geom::Affine{}};
};

// Draws an arc whose pen starts at its start point.
Drawn drawArc(ArcSegment& arc, nme::geom::Affine m = {}) {
    Drawn d;
    d.context = gfx::RenderContext(m);
    // The move sets the pen to (x1, y1), the start point the arc draws from.
    MoveSegment(arc.x1, arc.y1).toGfx(d.gfx, d.context);
    // Both records are cleared so the move's call and point do not count; the arc tests'
    // point-count assertions depend on this.
    d.gfx.calls.clear();
    d.gfx.points.clear();
    arc.toGfx(d.gfx, d.context);
    return d;
}

TEST(PathSegment, MoveSetsFirstAndLastPoint) {
    Drawn d;
    // Scale 2 then shift 1, so the move to (3, 4) maps to (3·2+1, 4·2+1) = (7, 9).
    d.context = gfx::RenderContext(nme::geom::Affine{2, 0, 0, 2, 1, 1});
    MoveSegment(3, 4).toGfx(d.gfx, d.context);
    EXPECT_EQ(d.gfx.calls, std::vector<std::string>{"moveTo(7,9)"});
    EXPECT_EQ(d.context.firstX, 7);
    EXPECT_EQ(d.context.firstY, 9);
    // The pen follows the transformed point, not the segment's own coordinates.
    EXPECT_EQ(d.context.lastX, 7);
    // Line and curve go through the same mapping: (1, 0) becomes (3, 1), and the quadratic's (1,
    // 1) and (2, 2) become (3, 3) and (5, 5).
    DrawSegment(1, 0).toGfx(d.gfx, d.context);
    QuadraticSegment(1, 1, 2, 2).toGfx(d.gfx, d.context);
    EXPECT_EQ(d.gfx.calls, (std::vector<std::string>{"moveTo(7,9)", "lineTo(3,1)", "curveTo(3,3,5,5)"}));
    EXPECT_EQ(d.context.firstX, 7);  // only a move writes the sub-path start
}

TEST(PathSegment, CubicIsFourQuadratics) {
    Drawn d;
    // The pen starts at (0, 0), so the curve is (0,0), (0,10), (10,10), (10,0).
    CubicSegment cubic(0, 10, 10, 10, 10, 0);
    cubic.toGfx(d.gfx, d.context);
    // The four end points are the cubic's points at t = ¼, ½, ¾ and 1; for example at ½, x =
    // 0.375·10 + 0.125·10 = 5 and y = 0.375·10 + 0.375·10 = 7.5.
    const std::vector<std::string> want{"curveTo(0,3.75,1.5625,5.625)", "curveTo(3.125,7.5,5,7.5)",
                                        "curveTo(6.875,7.5,8.4375,5.625)", "curveTo(10,3.75,10,0)"};
    EXPECT_EQ(d.gfx.calls, want);
    RecordingGfx asSegments;
    gfx::RenderContext identity{nme::geom::Affine{}};
    // toQuadratics takes the start point explicitly and must give exactly the calls toGfx makes
    // from that pen.
    for (auto& q : cubic.toQuadratics(0, 0)) q->toGfx(asSegments, identity);
    EXPECT_EQ(asSegments.calls, want);
}

TEST(PathSegment, ReflectionPoints) {
    // A cubic's reflection point is its second control point; a quadratic reports its only control
    // point, while a line and an arc report their end point.
    EXPECT_EQ(CubicSegment(1, 2, 3, 4, 5, 6).prevCX(), 3);
    EXPECT_EQ(CubicSegment(1, 2, 3, 4, 5, 6).prevCY(), 4);
    EXPECT_EQ(QuadraticSegment(1, 2, 5, 6).prevCX(), 1);
    EXPECT_EQ(DrawSegment(5, 6).prevCY(), 6);
    EXPECT_EQ(ArcSegment(0, 0, 1, 1, 0, false, false, 5, 6).prevCX(), 5);
    EXPECT_EQ(ArcSegment(0, 0, 1, 1, 0, false, false, 5, 6).getType(), PathSegment::ARC);
}

TEST(ArcSegment, HalfCircleSweptEitherWay) {
    for (bool sweep : {true, false}) {
        // A chord of 20 with radius 10 is a diameter, so both sweeps are half circles around (10,
        // 0).
        ArcSegment arc(0, 0, 10, 10, 0, false, sweep, 20, 0);
        Drawn d = drawArc(arc);
        ASSERT_EQ(d.gfx.points.size(), 221u);  // n = 222: 220 polyline points and the end
        EXPECT_NEAR(d.gfx.points[0].first, 0, 1e-9);
        // The middle point is the top or bottom of the circle; the sweep flag alone picks which
        // side.
        EXPECT_NEAR(d.gfx.points[111].first, 10, 1e-9);
        EXPECT_NEAR(d.gfx.points[111].second, sweep ? -10 : 10, 1e-9);
        EXPECT_EQ(d.gfx.calls.back(), "lineTo(20,0)");
        for (auto [x, y] : d.gfx.points) EXPECT_NEAR(std::hypot(x - 10, y), 10, 1e-9);
    }
}

TEST(ArcSegment, TooSmallRadiiGrowToReachTheEnd) {
    // A radius of 1 cannot span a 20-long chord.
    ArcSegment arc(0, 0, 1, 1, 0, false, true, 20, 0);
    Drawn d = drawArc(arc);
    // The radius grows to 10, so the polyline runs on to the end point instead of jumping there.
    ASSERT_EQ(d.gfx.points.size(), 221u);
    for (auto [x, y] : d.gfx.points) EXPECT_NEAR(std::hypot(x - 10, y), 10, 1e-9);
    auto [lx, ly] = d.gfx.points[219];
    // 3·10·π/222 ≈ 0.42, inside the 0.5 bound.
    EXPECT_LT(std::hypot(lx - 20, ly), 0.5);  // three steps of 10·π/222 short
    EXPECT_EQ(arc.rx, 1);  // the segment keeps its own radii
}

TEST(ArcSegment, DegenerateArcs) {
    // A negative radius is drawn as its absolute value, and unlike the growth case the stored rx
    // itself becomes 10.
    ArcSegment negative(0, 0, -10, 10, 0, false, true, 20, 0);
    EXPECT_EQ(drawArc(negative).gfx.points.size(), 221u);
    EXPECT_EQ(negative.rx, 10);

    ArcSegment flat(0, 0, 0, 10, 0, false, true, 20, 0);
    // A zero radius draws one straight line to the mapped end point: (20·2+1, 0·2+1) = (41, 1).
    EXPECT_EQ(drawArc(flat, {2, 0, 0, 2, 1, 1}).gfx.calls, std::vector<std::string>{"lineTo(41,1)"});

    // Start and end coincide: nothing is drawn, and the pen keeps the value the test planted in
    // it.
    ArcSegment closed(5, 5, 10, 10, 0, false, true, 5, 5);
    Drawn d;
    d.context.lastX = 99;
    closed.toGfx(d.gfx, d.context);
    EXPECT_TRUE(d.gfx.calls.empty());
    EXPECT_EQ(d.context.lastX, 99);
}

TEST(ArcSegment, StepCountIsBoundedAndNonNumbersDrawALine) {
    // Huge radii with the large-arc flag would need enormous step counts; the count stays within
    // kMaxSteps.
    ArcSegment huge(0, 0, 1e12, 1e12, 0, true, true, 20, 0);
    EXPECT_LE(drawArc(huge).gfx.points.size(), size_t(ArcSegment::kMaxSteps));
    ArcSegment infinite(0, 0, INFINITY, 10, 0, false, true, 20, 0);
    // An infinite radius falls back to a single line to the end point.
    EXPECT_EQ(drawArc(infinite).gfx.calls, std::vector<std::string>{"lineTo(20,0)"});
    ArcSegment scaled(0, 0, 10, 10, 0, false, true, 20, 0);
    // A 1e300 scale gives one call only, with no polyline.
    EXPECT_EQ(drawArc(scaled, {1e300, 0, 0, 1e300, 0, 0}).gfx.calls.size(), 1u);
}

TEST(ArcSegment, RotatedEllipse) {
    // rx 20 turned by 90° lies along y, so the ellipse through (0,0) and (0,40) has semi-axes 10
    // in x and 20 in y around (0, 20); the sweep keeps the points on the x ≥ 0 side.
    ArcSegment arc(0, 0, 20, 10, 90, false, true, 0, 40);
    Drawn d = drawArc(arc);
    ASSERT_GT(d.gfx.points.size(), 3u);
    EXPECT_NEAR(d.gfx.points[0].first, 0, 1e-9);
    EXPECT_NEAR(d.gfx.points[0].second, 0, 1e-9);
    for (auto [x, y] : d.gfx.points) {
        EXPECT_NEAR((x / 10) * (x / 10) + ((y - 20) / 20) * ((y - 20) / 20), 1, 1e-9);
        EXPECT_GE(x, -1e-9);
    }
}

}  // namespace
}  // namespace kestrin::svg
