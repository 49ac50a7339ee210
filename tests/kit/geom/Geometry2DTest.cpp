/*
 * Tests Matrix, Point, Rectangle and ColorTransform both as C++ objects and through script
 * reflection. The construct helper resolves a class by its dotted name and creates an instance
 * from an argument array. The call helper fetches a method by name and invokes it on its object,
 * and text renders any value through toString, so reflected results can be compared as strings. A
 * null rt::Dynamic in an argument list leaves that parameter to its default, and trailing
 * arguments may be left out.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "kit/geom/ColorTransform.hpp"
#include "kit/geom/Matrix.hpp"
#include "kit/geom/Rectangle.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"
#include "support/ThrownText.hpp"

using namespace nme;

namespace {

// Reports a missing class by name. EXPECT is used because gtest's ASSERT macros only work in
// functions returning void.
rt::Dynamic construct(const char* cls, std::vector<rt::Dynamic> args = {}) {
    rt::Class* c = rt::Type::resolveClass(cls);
    EXPECT_NE(c, nullptr) << cls;
    return rt::Type::createInstance(c, rt::Dynamic(rt::make<rt::Array>(std::move(args))));
}

rt::Dynamic call(const rt::Dynamic& o, const char* name, std::vector<rt::Dynamic> args = {}) {
    // The method is looked up as a field of o and then called with o as its receiver.
    return rt::Reflect::callMethod(o, rt::Reflect::field(o, name), rt::Dynamic(rt::make<rt::Array>(std::move(args))));
}

std::string text(const rt::Dynamic& v) { return rt::toString(v).str(); }

}  // namespace

TEST(Geometry2D, ScriptConstructorsTakeTheConventionalDefaults) {
    EXPECT_EQ(text(construct("nme.geom.Matrix")), "(a=1, b=0, c=0, d=1, tx=0, ty=0)");
    // The null second argument keeps b at its default 0, while c, after it, still takes 0.5.
    EXPECT_EQ(text(construct("nme.geom.Matrix", {2, rt::Dynamic(), 0.5})), "(a=2, b=0, c=0.5, d=1, tx=0, ty=0)");
    EXPECT_EQ(text(construct("nme.geom.Point")), "(x=0, y=0)");
    EXPECT_EQ(text(construct("nme.geom.Rectangle", {1, 2, 3})), "(x=1, y=2, w=3, h=0)");
    // Likewise, the null first argument leaves redMultiplier at 1 and greenMultiplier takes 0.5.
    auto ct = construct("nme.geom.ColorTransform", {rt::Dynamic(), 0.5});
    EXPECT_EQ(rt::Reflect::getProperty(ct, "redMultiplier").asFloat(), 1);
    EXPECT_EQ(rt::Reflect::getProperty(ct, "greenMultiplier").asFloat(), 0.5);
    EXPECT_EQ(rt::Reflect::getProperty(ct, "alphaOffset").asFloat(), 0);
}

TEST(Geometry2D, MatrixConcatAppliesTheArgumentAfterThis) {
    Matrix m;
    m.scale(2, 3);
    m.translate(10, 20);
    Matrix r;
    r.rotate(std::numbers::pi / 2);
    // concat(r) makes m apply its own scale and translation first and r's rotation after them.
    m.concat(&r);
    auto p = m.transformPoint(rt::make<Point>(1, 1).get());
    // (1,1) -> scale (2,3) -> translate (12,23) -> rotate 90 degrees (-23,12)
    EXPECT_NEAR(p->x, -23, 1e-9);
    EXPECT_NEAR(p->y, 12, 1e-9);
    // deltaTransformPoint skips the translation: (1,0) is scaled to (2,0) and rotated to (0,2).
    auto d = m.deltaTransformPoint(rt::make<Point>(1, 0).get());
    EXPECT_NEAR(d->x, 0, 1e-9);
    EXPECT_NEAR(d->y, 2, 1e-9);

    // affine() supplies m's values to build an independent copy, so inverting it leaves m alone.
    // The inverse maps (-23,12) back to (1,1).
    Matrix inv(m.affine());
    inv.invert();
    auto back = inv.transformPoint(p.get());
    EXPECT_NEAR(back->x, 1, 1e-9);
    EXPECT_NEAR(back->y, 1, 1e-9);

    // With all four linear terms zero, the inverse keeps them zero and only negates the
    // translation.
    Matrix singular(0, 0, 0, 0, 5, 6);
    singular.invert();
    EXPECT_EQ(singular.toString().str(), "(a=0, b=0, c=0, d=0, tx=-5, ty=-6)");
}

TEST(Geometry2D, BoxesAndGradientBoxes) {
    Matrix m;
    m.createBox(2, 3, 0, 5, 6);
    EXPECT_EQ(m.toString().str(), "(a=2, b=0, c=0, d=3, tx=5, ty=6)");
    // The gradient box scales by size over 1638.4 and centres on the offset. A width of 1638.4
    // gives a=1 and a height of 819.2 gives d=0.5, while tx and ty are the offsets plus half the
    // width and half the height.
    m.createGradientBox(1638.4, 819.2, 0, 10, 20);
    EXPECT_NEAR(m.a, 1, 1e-12);
    EXPECT_NEAR(m.d, 0.5, 1e-12);
    EXPECT_NEAR(m.tx, 10 + 819.2, 1e-9);
    EXPECT_NEAR(m.ty, 20 + 409.6, 1e-9);
    // Through reflection, trailing arguments are optional.
    auto sm = construct("nme.geom.Matrix");
    // Only the two scales are passed, so rotation and both translations take 0.
    call(sm, "createBox", {4, 5});
    EXPECT_EQ(text(sm), "(a=4, b=0, c=0, d=5, tx=0, ty=0)");
}

TEST(Geometry2D, PointOperations) {
    Point p(3, 4);
    EXPECT_EQ(p.get_length(), 5);
    // normalize scales to the given length: (3,4), of length 5, becomes (6,8), of length 10.
    p.normalize(10);
    EXPECT_NEAR(p.x, 6, 1e-12);
    EXPECT_NEAR(p.y, 8, 1e-12);
    Point zero;
    // A zero point stays at (0,0).
    zero.normalize(1);
    EXPECT_EQ(zero.toString().str(), "(x=0, y=0)");
    Point a(0, 0), b(10, 20);
    // The factor weights the first point: 1 gives a, and 0.25 gives 0.25*a + 0.75*b = (7.5,15).
    EXPECT_EQ(Point::interpolate(&a, &b, 1)->toString().str(), "(x=0, y=0)");
    EXPECT_EQ(Point::interpolate(&a, &b, 0.25)->toString().str(), "(x=7.5, y=15)");
    EXPECT_NEAR(Point::distance(&a, &b), std::sqrt(500.0), 1e-12);
    auto polar = Point::polar(2, std::numbers::pi);
    EXPECT_NEAR(polar->x, -2, 1e-12);
    EXPECT_EQ(a.add(&b)->toString().str(), "(x=10, y=20)");
    EXPECT_EQ(a.subtract(&b)->toString().str(), "(x=-10, y=-20)");
    // A null argument throws error 2007 naming parameter v.
    EXPECT_EQ(thrownText([&] { a.add(nullptr); }), "Error #2007: Parameter v must be non-null.");
}

TEST(Geometry2D, RectangleEdgesContainmentAndSetOperations) {
    Rectangle r(10, 10, 20, 20);
    // contains is half-open: x=10, the left edge, is inside, while x=30, which is x + width, is
    // not.
    EXPECT_TRUE(r.contains(10, 10));
    EXPECT_FALSE(r.contains(30, 10));  // right edge is outside
    // Moving the left edge keeps the right edge at 30, so width grows to 25. set_bottom likewise
    // sets height to 40 - 10 = 30.
    r.set_left(5);
    EXPECT_EQ(r.toString().str(), "(x=5, y=10, w=25, h=20)");
    r.set_bottom(40);
    EXPECT_EQ(r.height, 30);
    Rectangle a(0, 0, 10, 10), b(5, 5, 10, 10), far(100, 100, 1, 1), empty;
    EXPECT_EQ(a.intersection(&b)->toString().str(), "(x=5, y=5, w=5, h=5)");
    // Rectangles that do not overlap intersect to an all-zero rectangle.
    EXPECT_EQ(a.intersection(&far)->toString().str(), "(x=0, y=0, w=0, h=0)");
    EXPECT_TRUE(a.intersectsRect(&b));
    EXPECT_FALSE(a.intersectsRect(&far));
    EXPECT_EQ(a.unionRect(&b)->toString().str(), "(x=0, y=0, w=15, h=15)");
    // An empty rectangle adds nothing to a union, so the result is b alone rather than a box
    // reaching back to the origin.
    EXPECT_EQ(empty.unionRect(&b)->toString().str(), "(x=5, y=5, w=10, h=10)");
    EXPECT_TRUE(a.containsRect(rt::make<Rectangle>(1, 1, 9, 9).get()));
    EXPECT_FALSE(a.containsRect(&b));
    // inflate grows each side: x and y move back by 1 and 2, and width and height grow by 2 and 4.
    a.inflate(1, 2);
    EXPECT_EQ(a.toString().str(), "(x=-1, y=-2, w=12, h=14)");
    EXPECT_TRUE(empty.isEmpty());
    // A negative width also counts as empty.
    EXPECT_TRUE(rt::make<Rectangle>(0, 0, -1, 5)->isEmpty());
    auto sr = construct("nme.geom.Rectangle", {0, 0, 4, 4});
    EXPECT_EQ(text(rt::Reflect::getProperty(sr, "bottomRight")), "(x=4, y=4)");
    EXPECT_TRUE(call(sr, "isEmpty").asBool() == false);
    Matrix turn;
    turn.rotate(std::numbers::pi / 2);
    turn.translate(100, 0);
    // The result bounds the turned corners. Rotating 90 degrees maps (x,y) to (-y,x), so (0,20)
    // goes to (-20,0) and then, after translation, to (80,0). The box spans x 80..100 and y 0..10,
    // so width and height swap.
    auto moved = rt::make<Rectangle>(0, 0, 10, 20)->transform(&turn);
    EXPECT_NEAR(moved->x, 80, 1e-9);
    EXPECT_NEAR(moved->width, 20, 1e-9);
    EXPECT_NEAR(moved->height, 10, 1e-9);
}

TEST(Geometry2D, ColorTransformColourAndConcat) {
    ColorTransform ct;
    // set_color puts each channel into its offset, 0x33 for red, and zeroes the multiplier;
    // get_color reads the offsets back.
    ct.set_color(0x336699);
    EXPECT_EQ(ct.redMultiplier, 0);
    EXPECT_EQ(ct.redOffset, 0x33);
    EXPECT_EQ(ct.get_color(), 0x336699);

    ColorTransform parent, child;
    parent.redMultiplier = 0.5;
    parent.redOffset = 10;
    child.redMultiplier = 2;
    child.redOffset = 20;
    parent.concat(&child);
    // child first: (v*2 + 20) then parent: *0.5 + 10 -> v + 20
    EXPECT_EQ(parent.redMultiplier, 1);
    EXPECT_EQ(parent.redOffset, 20);
    // Red 0x64 = 100 becomes 100*1 + 20 = 120 = 0x78, and alpha stays 0xff.
    EXPECT_EQ(parent.applyArgb(0xff640000u), 0xff780000u);
}
