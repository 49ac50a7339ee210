/*
 * Tests of how shape elements turn their attributes into outlines, styles and transforms, and how
 * attribute changes and scripts reach those results later. Each case loads markup through the
 * Loaded fixture, looks the element up by id, and turns it into text: outline() prints the stored
 * segments, and drawn() records what drawOutline sends to a Gfx. The order of calls matters.
 * setAttribute rereads one field and leaves the segments alone. Only load() rebuilds them from the
 * XML, so the tests check the outline both before and after a load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "runtime/core/Reflect.hpp"
#include "svg/support/SvgFixture.hpp"

namespace kestrin::svg::element {
namespace {

using svgtest::Loaded;

// The outline as text: "M x,y", "L x,y", "Q cx,cy x,y", numbers to three decimals.
std::string outline(const std::vector<rt::Ref<PathSegment>>& segments) {
    std::string out;
    // Each number is rounded to three decimals, so 96 bytes is enough for a letter and four
    // numbers.
    char buf[96];
    for (const auto& s : segments) {
        if (!out.empty()) out += " ";
        // Only a quadratic's numbers are rounded, for example 1.1715729 becomes round(1171.57) /
        // 1000 = 1.172. Points in M and L segments are printed with %g as they are, which is at
        // most six significant digits.
        if (auto* q = dynamic_cast<QuadraticSegment*>(s.get()))
            std::snprintf(buf, sizeof buf, "Q%g,%g,%g,%g", std::round(q->cx * 1000) / 1000,
                          std::round(q->cy * 1000) / 1000, std::round(q->x * 1000) / 1000,
                          std::round(q->y * 1000) / 1000);
        else std::snprintf(buf, sizeof buf, "%s%g,%g", s->getType() == PathSegment::MOVE ? "M" : "L", s->x, s->y);
        out += buf;
    }
    return out;
}

std::string shapeOutline(const std::string& shape) {
    // The shape markup is wrapped in an svg root, and the element must carry id 's'.
    Loaded doc("<svg>" + shape + "</svg>");
    return outline(doc.element<PathBase>("s").segments());
}

TEST(ShapeElements, OutlinesByShape) {
    struct Case {
        const char* shape;
        const char* outline;
    } cases[] = {
        {"<rect id='s' x='1' y='2' width='10' height='5'/>", "M1,2 L11,2 L11,7 L1,7 L1,2"},
        // One radius stands for both; radii are held to half the side. Each corner is two curves
        // of 45 degrees.
        {"<rect id='s' width='10' height='5' rx='2'/>",

         "M0,2 Q0,1.172,0.586,0.586 Q1.172,0,2,0 "
         "L8,0 Q8.828,0,9.414,0.586 Q10,1.172,10,2 L10,3 Q10,3.828,9.414,4.414 Q8.828,5,8,5 L2,5 Q1.172,5,0.586,4.414 "
         "Q0,3.828,0,3 L0,2"},
        {"<rect id='s' width='10' height='5' ry='2'/>",

         "M0,2 Q0,1.172,0.586,0.586 Q1.172,0,2,0 "
         "L8,0 Q8.828,0,9.414,0.586 Q10,1.172,10,2 L10,3 Q10,3.828,9.414,4.414 Q8.828,5,8,5 L2,5 Q1.172,5,0.586,4.414 "
         "Q0,3.828,0,3 L0,2"},
        {"<rect id='s' width='10' height='4' rx='30'/>",

         "M0,2 Q0,1.172,1.464,0.586 Q2.929,0,5,0 "
         "L5,0 Q7.071,0,8.536,0.586 Q10,1.172,10,2 L10,2 Q10,2.828,8.536,3.414 Q7.071,4,5,4 L5,4 Q2.929,4,1.464,3.414 "
         "Q0,2.828,0,2 L0,2"},
        {"<rect id='s' width='10' height='4' rx='-3'/>", "M0,0 L10,0 L10,4 L0,4 L0,0"},
        {"<rect id='s' width='10' height='4' rx='3' ry='0'/>", "M0,0 L10,0 L10,4 L0,4 L0,0"},
        {"<rect id='s' width='0' height='10'/>", ""},
        {"<rect id='s' x='0' y='0' width='10' height='8' rx='2' ry='3'/>",

         "M0,3 Q0,1.757,0.586,0.879 Q1.172,0,2,0 "
         "L8,0 Q8.828,0,9.414,0.879 Q10,1.757,10,3 L10,5 Q10,6.243,9.414,7.121 Q8.828,8,8,8 L2,8 Q1.172,8,0.586,7.121 "
         "Q0,6.243,0,5 L0,3"},
        {"<polyline id='s' points='10,10 20,20 30,10'/>", "M10,10 L20,20 L30,10"},
        {"<polygon id='s' points='10,10 20,20 30,10'/>", "M10,10 L20,20 L30,10 L10,10"},
        {"<line id='s' x1='0' y1='0' x2='10' y2='5'/>", "M0,0 L10,5"},
        {"<path id='s'/>", ""},
        {"<path id='s' d='M1 2 L3 4'/>", "M1,2 L3,4"},
        {"<circle id='s' r='10'/>",
         "M10,0 Q10,4.142,7.071,7.071 Q4.142,10,0,10 Q-4.142,10,-7.071,7.071 Q-10,4.142,-10,0 "
         "Q-10,-4.142,-7.071,-7.071 Q-4.142,-10,0,-10 Q4.142,-10,7.071,-7.071 Q10,-4.142,10,0"},
        {"<ellipse id='s' cx='5' cy='5' rx='2' ry='1'/>",
         "M7,5 Q7,5.414,6.414,5.707 Q5.828,6,5,6 Q4.172,6,3.586,5.707 Q3,5.414,3,5 Q3,4.586,3.586,4.293 "
         "Q4.172,4,5,4 Q5.828,4,6.414,4.293 Q7,4.586,7,5"},
    };
    for (const auto& c : cases) EXPECT_EQ(shapeOutline(c.shape), c.outline) << c.shape;
}

TEST(ShapeElements, StylesWithDefaultsAndInheritance) {
    Loaded doc(
        "<svg><g style='fill:#ff0000;stroke:blue;stroke-width:3' opacity='0.5'>"
        "<rect id='inherits' width='1' height='1' stroke-linecap='round' stroke-linejoin='bevel' opacity='0.5'/></g>"
        "<rect id='plain' width='1' height='1'/>"
        "<rect id='odd' width='1' height='1' stroke-linecap='wide' fill='none' stroke-miterlimit='7'/></svg>");
    // An element with no style attributes gets these defaults: a black solid fill, no stroke
    // colour, width 1, no caps or joint value, miter limit 4, the nonzero fill rule and full
    // alpha.
    auto& plain = doc.element<PathBase>("plain");
    EXPECT_EQ(plain.fill.kind, FillType::FillSolid);
    EXPECT_EQ(plain.fill.color, 0);
    EXPECT_FALSE(plain.stroke_colour.has_value());
    EXPECT_EQ(plain.stroke_width, 1);
    EXPECT_EQ(plain.stroke_caps, gfx::kNoValue);
    EXPECT_EQ(plain.joint_style, gfx::kNoValue);
    EXPECT_EQ(plain.miter_limit, 4);
    EXPECT_EQ(plain.fill_rule, "nonzero");
    EXPECT_EQ(plain.alpha, 1);

    // The fill, stroke and stroke width come from the group's style attribute. The caps and joint
    // come from the rect's own attributes. The group's opacity 0.5 times the rect's 0.5 gives
    // 0.25.
    auto& inherits = doc.element<PathBase>("inherits");
    EXPECT_EQ(inherits.fill.color, 0xff0000);
    EXPECT_EQ(inherits.stroke_colour, 0x0000ff);
    EXPECT_EQ(inherits.stroke_width, 3);
    EXPECT_EQ(inherits.stroke_caps, gfx::caps::ROUND);
    EXPECT_EQ(inherits.joint_style, gfx::joint::BEVEL);
    EXPECT_DOUBLE_EQ(inherits.alpha, 0.25);  // opacity multiplies down the tree

    auto& odd = doc.element<PathBase>("odd");
    // An unknown cap name ('wide') leaves the caps unset, but fill='none' and the miter limit on
    // the same element still apply.
    EXPECT_EQ(odd.stroke_caps, gfx::kNoValue);
    EXPECT_EQ(odd.fill.kind, FillType::FillNone);
    EXPECT_EQ(odd.miter_limit, 7);
}

TEST(ShapeElements, TransformsComposeDownTheTree) {
    Loaded doc(
        "<svg><g transform='translate(10,20)'><rect id='r' transform='scale(2)' width='1' height='1'/></g></svg>");
    // The child's scale(2) sets a and d to 2 but leaves the parent's translate(10,20) unscaled in
    // tx and ty.
    auto& m = *doc.element<Rect>("r").matrixTransform;
    EXPECT_EQ(m.a, 2);
    EXPECT_EQ(m.d, 2);
    EXPECT_EQ(m.tx, 10);
    EXPECT_EQ(m.ty, 20);
}

TEST(ShapeElements, SetAttributeRereadsOneFieldAndRebuildsNothing) {
    Loaded doc("<svg><rect id='r' x='1' width='10' height='5'/><circle id='c' r='2'/></svg>");
    auto& rect = doc.element<Rect>("r");
    auto before = outline(rect.segments());
    doc.node("r").xml->set("width", "20");
    // setAttribute rereads only the width field, so the outline still has the old width until
    // load() runs.
    rect.setAttribute("width");
    EXPECT_EQ(rect.width, 20);
    EXPECT_EQ(outline(rect.segments()), before);
    rect.load();
    EXPECT_EQ(outline(rect.segments()), "M1,0 L21,0 L21,5 L1,5 L1,0");

    // Without a parent node x is not re-read, width is.
    auto lone = rt::make<DOMElement>(nullptr, rt::Xml::parse("<rect x='4' width='3'/>")->firstElement());
    auto detached = rt::make<Rect>(*doc.svg, lone.get());
    detached->setAttribute("x");
    detached->setAttribute("width");
    EXPECT_EQ(detached->x, 0);
    EXPECT_EQ(detached->width, 3);
}

TEST(ShapeElements, DomGeometryRecords) {
    Loaded doc("<svg><rect id='r' x='5mm' width='2' height='3'/><circle id='c' r='2'/></svg>");
    auto& rect = doc.element<Rect>("r");
    // getDOMX returns a record whose baseVal and animVal are separate objects. baseVal keeps the
    // attribute's text "5mm", and its value equals the number stored in rect.x.
    auto x = rect.getDOMX().ref<rt::Anon>();
    auto base = x->get("baseVal").ref<rt::Anon>();
    auto anim = x->get("animVal").ref<rt::Anon>();
    EXPECT_NE(base.get(), anim.get());
    EXPECT_EQ(rt::toString(base->get("valueAsString")), "5mm");
    EXPECT_DOUBLE_EQ(base->get("value").asFloat(), rect.x);
    EXPECT_EQ(base->get("unitType").asInt(), 1);
    auto width = rect.getDOMWidth().ref<rt::Anon>()->get("baseVal").ref<rt::Anon>();
    EXPECT_EQ(rt::toString(width->get("valueAsString")), "2");
    // Without the attribute the number's text stands in.
    auto record = rect.getDOMFloatValue(10, "rx", rt::String());
    EXPECT_EQ(rt::toString(record->get("baseVal").ref<rt::Anon>()->get("valueAsString")), "10");
    // A circle has no bounding-box record and no DOM x record, so both calls return null.
    EXPECT_TRUE(doc.node("c").getBBox().isNull());
    EXPECT_TRUE(doc.element<Circle>("c").getDOMX().isNull());
}

TEST(ShapeElements, PathsAreDrawnUpToAnErrorWhichIsTraced) {
    // Traces collects trace output for the whole test, and one line is expected from the bad path.
    svgtest::Traces traces;
    Loaded doc("<svg><path id='s' d='M 1 2 L 3 4 @ L 5 6'/><polygon id='p' points='1,1 5,1 5 5 3'/></svg>");
    // Parsing stops at '@'. The segments before it are kept, and the rest of the path data is
    // dropped.
    EXPECT_EQ(outline(doc.element<PathBase>("s").segments()), "M1,2 L3,4");
    ASSERT_EQ(traces.lines.size(), 1u);
    EXPECT_NE(traces.lines[0].find("failed parsing path"), std::string::npos) << traces.lines[0];
    // The ninth number, 3, has no partner and is dropped. The polygon still closes back to (1,1).
    EXPECT_EQ(outline(doc.element<PathBase>("p").segments()), "M1,1 L5,1 L5,5 L1,1");
    auto text = svgtest::thrownText([] {
        std::string many = "<svg><path d='M0 0";
        // "M0 0" plus kMaxSegments line pairs makes one segment more than the limit, so loading
        // must throw instead of building the outline.
        for (size_t i = 0; i < PathParser::kMaxSegments; ++i) many += " 1 1";
        Loaded doc(many + "'/></svg>");
    });
    EXPECT_EQ(text, "path data has more than 1000000 segments");
}

// The outline as the element draws it: "M x,y", "L x,y", "Q cx,cy,x,y" and "Z" for a close.
std::string drawn(PathBase& shape) {
    // A Gfx that records each drawing call. add writes the letter, then its numbers separated by
    // commas. When out ends with the letter just written, no comma goes before the first number. A
    // close has no numbers, so it writes only "Z".
    struct Ends : gfx::Gfx {
        std::string out;
        void add(const char* letter, std::initializer_list<double> v) {
            out += (out.empty() ? "" : " ") + std::string(letter);
            for (double d : v) out += (out.back() == *letter ? "" : ",") + rt::toString(rt::Dynamic(d)).str();
        }
        void moveTo(double x, double y) override { add("M", {x, y}); }
        void lineTo(double x, double y) override { add("L", {x, y}); }
        void curveTo(double cx, double cy, double x, double y) override { add("Q", {cx, cy, x, y}); }
        void closePath() override { add("Z", {}); }
    } ends;
    // An identity transform, so the recorded coordinates are the segment coordinates unchanged.
    gfx::RenderContext context{nme::geom::Affine{}};
    shape.drawOutline(ends, context);
    return ends.out;
}

TEST(ShapeElements, ScriptsReadAndChangeTheOutlineThroughItsSegments) {
    using Script = std::function<void(const rt::Dynamic& shape)>;
    auto segments = [](const rt::Dynamic& shape) { return rt::Reflect::field(shape, "segments").ref<rt::Array>(); };
    auto list = [](std::vector<rt::Dynamic> items) { return rt::Dynamic(rt::makeArray(std::move(items))); };
    const std::string original = "M1,2 L3,4 Q5,6,7,8 L1,2 Z";
    struct Case {
        const char* what;
        Script script;
        std::string drawn;
    };
    // Each script acts through reflection. The segments field has 4 entries, yet the drawing shows
    // five marks, because a Z follows them. Setting x on one entry changes the drawing, but
    // pushing onto the array returned for the field does not. Replacing the field's array does
    // change the drawing. A null entry is skipped, which leaves "L5,5" with no move before it. An
    // empty array draws nothing.
    const Case cases[] = {
        {"read", [&](const rt::Dynamic& p) { EXPECT_EQ(segments(p)->length(), 4u); }, original},
        {"a segment moved",
         [&](const rt::Dynamic& p) { rt::Reflect::setField(segments(p)->get(1), "x", rt::Dynamic(9)); },
         "M1,2 L9,4 Q5,6,7,8 L1,2 Z"},
        {"a copy of the list grown",
         [&](const rt::Dynamic& p) { segments(p)->push(rt::Dynamic(rt::make<DrawSegment>(0, 0))); }, original},
        {"the list replaced",
         [&](const rt::Dynamic& p) {
             rt::Reflect::setField(
                 p, "segments",
                 list({rt::Dynamic(rt::make<MoveSegment>(0, 0)), rt::Dynamic(rt::make<DrawSegment>(5, 5))}));
         },
         "M0,0 L5,5"},
        {"a hole in the list",
         [&](const rt::Dynamic& p) {
             rt::Reflect::setField(p, "segments", list({rt::Dynamic(), rt::Dynamic(rt::make<DrawSegment>(5, 5))}));
         },
         "L5,5"},
        {"the list emptied", [&](const rt::Dynamic& p) { rt::Reflect::setField(p, "segments", list({})); }, ""},
    };
    for (const Case& c : cases) {
        // A fresh document for each case, so one script's change cannot leak into the next case.
        Loaded doc("<svg><path id='s' d='M1 2 L3 4 Q5 6 7 8 z'/></svg>");
        auto& path = doc.element<Path>("s");
        const rt::Dynamic shape{rt::Ref<PathBase>(&path)};
        c.script(shape);
        EXPECT_EQ(drawn(path), c.drawn) << c.what;
        // hasOutline must agree with whether anything was drawn.
        EXPECT_EQ(path.hasOutline(), !c.drawn.empty()) << c.what;
        path.load();
        EXPECT_EQ(drawn(path), original) << c.what << ": a load reads the path data again";
    }
    // New path data is the outline from the next load; a fault in it ends the outline there.
    Loaded doc("<svg><path id='s' d='M1 2 L3 4'/></svg>");
    auto& path = doc.element<Path>("s");
    svgtest::Traces traces;
    doc.node("s").xml->set("d", "M0 0 L8 8 L9 # 9");
    // setAttribute alone keeps the old outline. The load that follows parses the new data and
    // stops at '#', giving "M0,0 L8,8" and one trace line.
    path.setAttribute("d");
    EXPECT_EQ(drawn(path), "M1,2 L3,4");
    path.load();
    EXPECT_EQ(drawn(path), "M0,0 L8,8");
    EXPECT_EQ(outline(path.segments()), "M0,0 L8,8");
    EXPECT_EQ(traces.lines.size(), 1u);
}

}  // namespace
}  // namespace kestrin::svg::element
