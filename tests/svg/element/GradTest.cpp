/*
 * Tests Grad, the gradient element. updateMatrix maps the gradient's own box, u and v from -819.2
 * to 819.2, onto the start and end points or the circle, through the gradient transform, an
 * optional bounding box and the path matrix. Loading reads stops, units and geometry, lends them
 * along xlink:href chains that may point forward, and traces references that do not resolve.
 * gradient builds a Grad with no node, and place maps a point through the matrix it produces.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "svg/element/Grad.hpp"
#include "svg/element/PathBase.hpp"
#include "svg/support/SvgFixture.hpp"

namespace kestrin::svg::element {
namespace {

using svgtest::Loaded;

// Builds a Grad with no node and sets its geometry fields directly; radius stays 0 unless given.
rt::Ref<Grad> gradient(int type, double x1, double y1, double x2, double y2, double radius = 0) {
    auto g = rt::make<Grad>(nullptr, type);
    g->x1 = x1, g->y1 = y1, g->x2 = x2, g->y2 = y2, g->radius = radius;
    return g;
}

// Where the gradient's own space puts a point (u, v), u and v from -819.2 to 819.2.
std::pair<double, double> place(const gfx::Gradient& g, double u, double v) {
    // An affine map: a and b carry u, c and d carry v, and tx and ty shift the result.
    const auto& m = *g.matrix;
    return {m.a * u + m.c * v + m.tx, m.b * u + m.d * v + m.ty};
}

TEST(Gradients, LinearSpansFromStartToEnd) {
    auto g = gradient(gfx::gradientType::LINEAR, 0, 0, 100, 0);
    g->updateMatrix({});
    // The 1638.4-wide box is squeezed onto the length 100, so a is 100/1638.4, about 0.061.
    EXPECT_DOUBLE_EQ(g->matrix->a, 100 / 1638.4);
    EXPECT_DOUBLE_EQ(g->matrix->tx, 50);
    EXPECT_DOUBLE_EQ(g->matrix->ty, 50);
    // The box's two ends land on the start and end points, x 0 and 100, at the same height.
    auto [x0, y0] = place(*g, -819.2, 0);
    auto [x1, y1] = place(*g, 819.2, 0);
    EXPECT_NEAR(x0, 0, 1e-9);
    EXPECT_NEAR(x1, 100, 1e-9);
    EXPECT_NEAR(y0 - y1, 0, 1e-9);

    auto vertical = gradient(gfx::gradientType::LINEAR, 0, 0, 0, 100);
    vertical->updateMatrix({});
    auto [vx, vy] = place(*vertical, 819.2, 0);
    EXPECT_NEAR(vx, -50, 1e-9);  // rotated a quarter turn about the box's own origin
    EXPECT_NEAR(vy, 100, 1e-9);
}

TEST(Gradients, RadialCircleAndFocus) {
    auto g = gradient(gfx::gradientType::RADIAL, 50, 50, 50, 50, 25);
    g->updateMatrix({});
    // With the focal point on the centre the focus is 0; the box's edge, u 819.2, lands one radius
    // of 25 from the centre 50, at 75.
    EXPECT_EQ(g->focus, 0);
    auto [cx, cy] = place(*g, 0, 0);
    auto [ex, ey] = place(*g, 819.2, 0);
    EXPECT_NEAR(cx, 50, 1e-9);
    EXPECT_NEAR(cy, 50, 1e-9);
    EXPECT_NEAR(ex, 75, 1e-9);
    g->x2 = 60;
    g->updateMatrix({});
    // Moving the focal point 10 along x against a radius of 25 gives 10/25 = 0.4.
    EXPECT_DOUBLE_EQ(g->focus, 0.4);
    g->radius = 0;
    g->x2 = 90;
    g->updateMatrix({});
    EXPECT_DOUBLE_EQ(g->focus, 0.4);  // radius 0 keeps the focus it had
}

TEST(Gradients, PathMatrixApplesOutsideTheGradientTransform) {
    auto g = gradient(gfx::gradientType::LINEAR, 0, 0, 100, 0);
    // The gradient transform doubles x first, turning 0..100 into 0..200, and the path translate
    // of 10 is applied outside it, giving 10..210.
    g->gradMatrix->scale(2, 1);
    g->updateMatrix({1, 0, 0, 1, 10, 0});
    auto [x0, y0] = place(*g, -819.2, 0);
    auto [x1, y1] = place(*g, 819.2, 0);
    EXPECT_NEAR(x0, 10, 1e-9);
    EXPECT_NEAR(x1, 210, 1e-9);
}

TEST(Gradients, ReadingStopsAndGeometry) {
    Loaded doc(
        "<svg><defs>"
        "<linearGradient id='l' x1='1' y1='2' x2='3' y2='4' gradientTransform='translate(5,0)'>"
        "<stop offset='0' stop-color='red'/><stop offset='0.5' style='stop-color:#00ff00;stop-opacity:0.5'/>"
        "<stop offset='50%'/><stop offset='1'/><stop offset='3'/><stop/></linearGradient>"
        "<radialGradient id='r' cx='10' cy='20' r='5'/></defs></svg>");
    auto l = rt::cast<Grad>(doc.svg->mAttrReader->getGrad("l"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->type, gfx::gradientType::LINEAR);
    // Stops with no colour read as 0, stop-opacity 0.5 comes from style while alphas default to 1,
    // and offsets map onto 0..255: 0.5 and 50% give 127, 1 gives 255, 3 also comes out as 255 and
    // a missing offset gives 0.
    EXPECT_EQ(l->colors, (std::vector<int>{0xff0000, 0x00ff00, 0, 0, 0, 0}));
    EXPECT_EQ(l->alphas, (std::vector<double>{1, 0.5, 1, 1, 1, 1}));
    EXPECT_EQ(l->ratios, (std::vector<int>{0, 127, 127, 255, 255, 0}));
    EXPECT_EQ(l->x2, 3);
    EXPECT_EQ(l->gradMatrix->tx, 5);
    auto r = rt::cast<Grad>(doc.svg->mAttrReader->getGrad("r"));
    EXPECT_EQ(r->type, gfx::gradientType::RADIAL);
    EXPECT_EQ(r->x2, 10);  // the focal point defaults to the centre
    EXPECT_EQ(r->y2, 20);
    EXPECT_EQ(r->radius, 5);
    // The gradient is its node's element object.
    EXPECT_EQ(doc.svg->getRoot()->childAt(0)->childAt(0)->element.get(), static_cast<NodeElement*>(l.get()));
}

TEST(Gradients, InheritanceByReference) {
    Loaded doc(
        "<svg><defs>"
        "<radialGradient id='base' r='7' gradientTransform='scale(2)'><stop offset='0' stop-color='red'/>"
        "<stop offset='1' stop-color='blue'/></radialGradient>"
        "<radialGradient id='borrows' xlink:href='#base' cx='1'/>"
        "<radialGradient id='own' xlink:href='#base'><stop offset='0.5' stop-color='lime'/></radialGradient>"
        "</defs><rect id='filled' fill='url(#borrows)'/></svg>");
    auto grad = [&](const char* id) { return rt::cast<Grad>(doc.svg->mAttrReader->getGrad(id)); };
    // A gradient without stops of its own takes the referenced one's colours, ratios, transform
    // and radius.
    EXPECT_EQ(grad("borrows")->colors, (std::vector<int>{0xff0000, 0x0000ff}));
    EXPECT_EQ(grad("borrows")->ratios, (std::vector<int>{0, 255}));
    EXPECT_EQ(grad("borrows")->gradMatrix->a, 2);
    EXPECT_EQ(grad("borrows")->radius, 7);  // no "r" of its own: the inherited radius stays
    // Stops of its own replace the referenced ones; the referenced gradient keeps its own.
    EXPECT_EQ(grad("own")->colors, (std::vector<int>{0x00ff00}));
    EXPECT_EQ(grad("own")->ratios, (std::vector<int>{127}));
    EXPECT_EQ(grad("base")->colors.size(), 2u);
    // The rect's fill holds the same Grad object that getGrad("borrows") returns.
    EXPECT_EQ(doc.element<Rect>("filled").fill.gradient.get(), grad("borrows").get());
}

TEST(Gradients, UnitsDefaultToTheBoundingBox) {
    Loaded doc(
        "<svg width='200' height='100'><defs>"
        "<linearGradient id='none'/>"
        "<linearGradient id='pct' x1='25%' x2='0.75' y2='100%'/>"
        "<radialGradient id='round' fx='0.7'/>"
        "<linearGradient id='user' gradientUnits='userSpaceOnUse' x1='10%' x2='50%'/>"
        "<linearGradient id='carried' xlink:href='#user' x2='40'/>"
        "<radialGradient id='lent' xlink:href='#round' r='20%'/>"
        "</defs></svg>");
    auto grad = [&](const char* id) { return rt::cast<Grad>(doc.svg->mAttrReader->getGrad(id)); };
    struct Expect {
        const char* id;
        bool box;
        double x1, y1, x2, y2, r;
    };
    // Box units turn percentages into fractions and keep plain numbers: 25% gives 0.25, 0.75
    // stays, 100% gives 1; defaults are x2 1 and, for radial, centre and radius 0.5, with fx 0.7
    // moving only x2. In user space percentages are of the 200-wide viewport, so 10% is 20 and 50%
    // is 100. carried takes user's units and x1 with its own x2 of 40; lent keeps round's box
    // units, so r 20% becomes 0.2.
    for (const Expect& e : {Expect{"none", true, 0, 0, 1, 0, 0}, Expect{"pct", true, 0.25, 0, 0.75, 1, 0},
                            Expect{"round", true, 0.5, 0.5, 0.7, 0.5, 0.5},
                            Expect{"user", false, 20, 0, 100, 0, 0},  // percentages of the viewport
                            Expect{"carried", false, 20, 0, 40, 0, 0}, Expect{"lent", true, 0.5, 0.5, 0.7, 0.5, 0.2}}) {
        auto g = grad(e.id);
        ASSERT_TRUE(g) << e.id;
        EXPECT_EQ(g->objectBoundingBox, e.box) << e.id;
        EXPECT_DOUBLE_EQ(g->x1, e.x1) << e.id;
        EXPECT_DOUBLE_EQ(g->y1, e.y1) << e.id;
        EXPECT_DOUBLE_EQ(g->x2, e.x2) << e.id;
        EXPECT_DOUBLE_EQ(g->y2, e.y2) << e.id;
        if (g->type == gfx::gradientType::RADIAL) {
            EXPECT_DOUBLE_EQ(g->radius, e.r) << e.id;
        }
    }
}

TEST(Gradients, BoundingBoxGradientsStretchOverTheShape) {
    auto g = gradient(gfx::gradientType::LINEAR, 0, 0, 1, 0);
    // The box {10,20,40,30} spreads 0..1 over x 10..50, and the path translate of 5 moves that to
    // 15..55.
    ASSERT_TRUE(g->updateMatrix({1, 0, 0, 1, 5, 0}, {10, 20, 40, 30}));
    auto [x0, y0] = place(*g, -819.2, 0);
    auto [x1, y1] = place(*g, 819.2, 0);
    EXPECT_NEAR(x0, 15, 1e-9);  // the box's left edge, moved by the path matrix
    EXPECT_NEAR(x1, 55, 1e-9);
    EXPECT_FALSE(g->updateMatrix({}, {10, 20, 0, 30}));  // nothing to cover

    auto user = gradient(gfx::gradientType::LINEAR, 0, 0, 100, 0);
    user->objectBoundingBox = false;
    // In user space the box is ignored, so even an empty one succeeds and the end stays at x 100.
    ASSERT_TRUE(user->updateMatrix({}, {10, 20, 0, 0}));
    EXPECT_NEAR(place(*user, 819.2, 0).first, 100, 1e-9);
}

TEST(Gradients, ReferenceChainsLendAcrossKindsAndEnd) {
    // Each gradient references the one before it; the first holds the stops and the spread.
    std::string text =
        "<svg width='200' height='100'><defs><linearGradient id='g0' spreadMethod='reflect'>"
        "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>";
    // Builds g1 to g200, each linking to the one before, 201 gradients in all.
    for (int i = 1; i <= 200; ++i)
        text += "<linearGradient id='g" + std::to_string(i) + "' xlink:href='#g" + std::to_string(i - 1) + "'/>";
    text += "<radialGradient id='round' xlink:href='#g3' gradientUnits='userSpaceOnUse'/></defs></svg>";
    Loaded doc(text);
    auto grad = [&](const char* id) { return rt::cast<Grad>(doc.svg->mAttrReader->getGrad(id)); };
    EXPECT_EQ(grad("g50")->colors.size(), 2u);
    EXPECT_EQ(grad("g50")->spread, gfx::spread::REFLECT);
    EXPECT_TRUE(grad("g200")->colors.empty());  // past the longest chain that lends
    auto round = grad("round");
    EXPECT_EQ(round->colors.size(), 2u);  // stops and spread come across kinds, geometry does not
    EXPECT_EQ(round->spread, gfx::spread::REFLECT);
    EXPECT_DOUBLE_EQ(round->x1, 100);  // user space without coordinates: 50% of the viewport
    EXPECT_DOUBLE_EQ(round->y1, 50);
    // The radius defaults to 50% of the viewport's normalised diagonal: sqrt((200² + 100²) / 2) =
    // sqrt(25000), about 158.1, halved to about 79.1.
    EXPECT_NEAR(round->radius, std::sqrt((200.0 * 200 + 100 * 100) / 2) / 2, 1e-9);
    // singleStop gives -1 with this non-zero radius, and the index of the last stop, 1, once the
    // radius is 0.
    EXPECT_EQ(round->singleStop(), -1);
    round->radius = 0;
    EXPECT_EQ(round->singleStop(), 1);  // radius 0 paints the last stop
}

TEST(Gradients, ReferencesAndPaintsReachGradientsLaterInTheDocument) {
    // A shape before the gradients, and a chain that runs forward twice; defs last, as design
    // tools write them.
    Loaded doc(
        "<svg width='100' height='100'><rect id='r' width='10' height='10' fill='url(#top)' stroke='url(#top)'/><defs>"
        "<linearGradient id='top' xlink:href='#mid' x2='0' y2='1'/>"
        "<linearGradient id='mid' xlink:href='#base' spreadMethod='repeat'/>"
        "<linearGradient id='base'><stop offset='0' stop-color='#f00'/><stop offset='1' "
        "stop-color='#00f'/></linearGradient>"
        "</defs></svg>");
    // top links forward to mid and mid forward to base, yet top ends with base's two colours,
    // mid's repeat spread and its own y2.
    auto top = rt::cast<Grad>(doc.svg->mAttrReader->getGrad("top"));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->colors, (std::vector<int>{0xFF0000, 0x0000FF}));
    EXPECT_EQ(top->spread, gfx::spread::REPEAT);
    EXPECT_DOUBLE_EQ(top->y2, 1);
    auto* rect = dynamic_cast<PathBase*>(doc.svg->mDocument->getElementById("r")->element.get());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->fill.kind, FillType::FillGrad);
    // The rect comes before the defs, and both its fill and its stroke still resolve to the top
    // gradient object.
    EXPECT_EQ(rect->fill.gradient.get(), top.get());
    EXPECT_EQ(rect->stroke_gradient.get(), top.get());
}

TEST(Gradients, ReferencesThatDoNotResolveAreTracedAndLeftOut) {
    struct Case {
        const char* defs;
        const char* trace;
        FillType::Kind fill;  // of a rect filled with url(#a) lime
    };
    const char* stops = "<stop offset='0' stop-color='#f00'/><stop offset='1' stop-color='#00f'/>";
    // One case each for an href without '#', an unknown id, an id naming the rect, a self
    // reference and a two-step cycle through a radial gradient, each tracing exactly one line; a
    // gradient whose link just fails keeps its own stops, while in a cycle the rect falls back to
    // the lime after the url.
    const Case cases[] = {
        {"<linearGradient id='a' xlink:href='b'>%s</linearGradient>", "xlink - unkown syntax : b", FillType::FillGrad},
        {"<linearGradient id='a' xlink:href='#b'>%s</linearGradient>", "Unknown xlink : #b", FillType::FillGrad},
        {"<linearGradient id='a' xlink:href='#r'>%s</linearGradient>", "Unknown xlink : #r", FillType::FillGrad},
        {"<linearGradient id='a' xlink:href='#a'>%s</linearGradient>", "Gradients refer to each other in a cycle: #a",
         FillType::FillSolid},
        {"<linearGradient id='a' xlink:href='#b'>%s</linearGradient><radialGradient id='b' xlink:href='#c'/>"
         "<linearGradient id='c' xlink:href='#b'/>",
         "Gradients refer to each other in a cycle: #b", FillType::FillSolid},
    };
    for (const auto& c : cases) {
        char defs[512];
        // The %s in each template receives the red-to-blue stops.
        std::snprintf(defs, sizeof defs, c.defs, stops);
        std::vector<std::string> traced;
        // The trace hook is swapped only around the load and the previous one put back, so the
        // list holds just what loading traced.
        auto previous =
            rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { traced.push_back(rt::toString(v).str()); });
        Loaded doc(std::string("<svg width='10' height='10'><defs>") + defs +
                   "</defs><rect id='r' width='10' height='10' fill='url(#a) lime'/></svg>");
        rt::setTrace(previous);
        EXPECT_EQ(traced, std::vector<std::string>{c.trace}) << c.defs;
        auto* rect = dynamic_cast<PathBase*>(doc.svg->mDocument->getElementById("r")->element.get());
        ASSERT_TRUE(rect);
        EXPECT_EQ(rect->fill.kind, c.fill) << c.defs;
        if (c.fill == FillType::FillGrad)  // drawn from its own attributes
            EXPECT_EQ(rt::cast<Grad>(rect->fill.gradient)->colors, (std::vector<int>{0xFF0000, 0x0000FF})) << c.defs;
        else EXPECT_EQ(rect->fill.color, 0x00FF00) << c.defs;
    }
}

}  // namespace
}  // namespace kestrin::svg::element
