// Members that scripts reach by name on the readers, segments, drawing targets and gradients.
#include <gtest/gtest.h>

#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"
#include "runtime/regex/EReg.hpp"
#include "svg/element/Grad.hpp"
#include "svg/gfx/Gfx2Code.hpp"
#include "svg/gfx/GfxBytes.hpp"
#include "svg/gfx/GfxExtent.hpp"
#include "svg/support/SvgFixture.hpp"

namespace kestrin::svg {
namespace {

using svgtest::Loaded;

// Looks the member up by name with Reflect::field and invokes it through Reflect::callMethod. The
// argument vector is packed into one runtime array. The method's return value comes back as a
// Dynamic, which each test converts with asFloat, as<> or toString.
rt::Dynamic call(const rt::Dynamic& o, const char* name, std::vector<rt::Dynamic> args = {}) {
    return rt::Reflect::callMethod(o, rt::Reflect::field(o, name), rt::Dynamic(rt::makeArray(std::move(args))));
}

// The reader is used only through members looked up by name, as a script would use it, with a DOM
// node wrapped as a Dynamic for the calls that need one.
TEST(Reflection, TheReaderByName) {
    Loaded doc(
        "<svg width='200' height='100'><rect id='r' width='50%' height='4'/>"
        "<linearGradient id='g'/></svg>");
    rt::Dynamic reader(rt::Ref<AttributeReader>(doc.svg->mAttrReader));
    rt::Dynamic node(rt::Ref<DOMElement>(&doc.node("r")));
    // The rect's width is '50%' and the svg's width is 200, which gives 100. The third argument,
    // 7, is the default, and it is what comes back for x, which the rect does not set.
    EXPECT_EQ(call(reader, "getFloat", {node, rt::Dynamic("width"), rt::Dynamic(7)}).asFloat(), 100);
    EXPECT_EQ(call(reader, "getFloat", {node, rt::Dynamic("x"), rt::Dynamic(7)}).asFloat(), 7);
    auto matrix = rt::make<nme::Matrix>();
    // The test expects tx to be 3, not 6, so the later scale(2) does not multiply the earlier
    // translation. Only a becomes 2.
    call(reader, "applyTransform", {rt::Dynamic(matrix), rt::Dynamic("translate(3 4) scale(2)")});
    EXPECT_EQ(matrix->tx, 3);
    EXPECT_EQ(matrix->a, 2);
    // The fields are read by name. mSvg is the loaded document itself. mGrads already holds the
    // gradient with id 'g'. mPatterns must exist even though the markup has no patterns.
    EXPECT_EQ(rt::Reflect::field(reader, "mSvg").as<SVGData>(), doc.svg.get());
    EXPECT_TRUE(rt::Reflect::field(reader, "mGrads").as<rt::StringMap>()->exists("g"));
    EXPECT_TRUE(rt::Reflect::field(reader, "mPatterns").as<rt::StringMap>());
    // The pattern fields are read off the class, resolved by its script name, rather than off the
    // reader instance. Each one must hold a compiled EReg.
    rt::Dynamic cls(rt::Type::resolveClass("format.svg.AttributeReader"));
    for (const char* name :
         {"mStyleSplit", "mStyleValue", "mTranslateMatch", "mScaleMatch", "mMatrixMatch", "mURLMatch"})
        EXPECT_TRUE(rt::Reflect::field(cls, name).as<rt::EReg>()) << name;
    auto* url = rt::Reflect::field(cls, "mURLMatch").as<rt::EReg>();
    // Capture group 1 of the URL pattern is the id after '#', so "url(#paint)" yields "paint".
    ASSERT_TRUE(url->match("url(#paint)"));
    EXPECT_EQ(url->matched(1), "paint");
}

TEST(Reflection, SegmentsDrawAndTargetsWriteByName) {
    // PathParser is created by its script class name with an empty argument array, the way a
    // script would construct it.
    rt::Dynamic parser =
        rt::Type::createInstance(rt::Type::resolveClass("format.svg.PathParser"), rt::Dynamic(rt::makeArray()));
    // "M1 2 L5 6" parses into two segments, a move and a line, so index 1 below is the line.
    rt::Dynamic parsed = call(parser, "parse", {rt::Dynamic("M1 2 L5 6"), rt::Dynamic(false)});
    auto* segments = parsed.as<rt::Array>();
    ASSERT_TRUE(segments && segments->length() == 2);
    auto extent = rt::make<gfx::GfxExtent>();
    ASSERT_FALSE(rt::Reflect::field(segments->get(1), "toGfx").isNull());
    // The line ends at (5,6). Under a matrix that scales by 2 this becomes (10,12), which is where
    // the extent grows to.
    call(segments->get(1), "toGfx", {rt::Dynamic(extent), rt::Dynamic(rt::make<nme::Matrix>(2, 0, 0, 2, 0, 0))});
    ASSERT_TRUE(extent->extent);
    EXPECT_EQ(extent->extent->x, 10);  // the line's end, placed by the matrix
    EXPECT_EQ(extent->extent->y, 12);

    rt::Dynamic code(rt::make<gfx::Gfx2Code>());
    ASSERT_FALSE(rt::Reflect::field(code, "newMatrix").isNull());
    // Calling newMatrix with an identity matrix gives the text form of an identity matrix.
    EXPECT_EQ(rt::toString(call(code, "newMatrix", {rt::Dynamic(rt::make<nme::Matrix>())})).str(),
              "DOMDocument Matrix(1,0,0,1,0,0)");
    rt::Dynamic bytesClass(rt::Type::resolveClass("format.gfx.GfxBytes"));
    auto bytes = rt::make<gfx::GfxBytes>(nullptr);
    // eof and the first toString come before the read of the static baseCode, which is set only
    // once a text conversion has run.
    bytes->eof();
    bytes->toString();  // the first text conversion builds the codec
    EXPECT_TRUE(rt::Reflect::field(bytesClass, "baseCode").as<rt::Object>());
}

// The element behind a radialGradient node is a Grad. It is the same object that the reader
// returns for the gradient's id.
TEST(Reflection, AGradientNodesElementIsTheGradient) {
    Loaded doc(
        "<svg><defs><radialGradient id='g' r='0.25'><stop offset='1' stop-color='red'/></radialGradient></defs></svg>");
    // The root's first child is defs, and the first child of defs is the gradient node.
    DOMElement* node = doc.svg->getRoot()->childAt(0)->childAt(0);
    rt::Dynamic element(rt::Ref<NodeElement>(node->element));
    auto* grad = element.as<element::Grad>();
    ASSERT_TRUE(grad);
    EXPECT_EQ(grad, doc.svg->mAttrReader->getGrad("g").get());
    // radius comes from r='0.25', dom points back to the node, and colors has one entry per stop.
    EXPECT_EQ(rt::Reflect::field(element, "radius").asFloat(), 0.25);
    EXPECT_EQ(rt::Reflect::field(element, "dom").as<DOMElement>(), node);
    EXPECT_EQ(rt::Reflect::field(element, "colors").as<rt::Array>()->length(), 1u);
}

// The reader's fills, a text element's font list and a cubic's interpolation, reached by name
// on the objects themselves.
TEST(Reflection, FillsFontListsAndInterpolationOnTheObjects) {
    Loaded doc("<svg><text id='t'>x</text><linearGradient id='g'/></svg>");
    rt::Dynamic reader(rt::Ref<AttributeReader>(doc.svg->mAttrReader));
    auto styles = rt::make<rt::StringMap>();
    styles->set("a", rt::Dynamic("url(#g)"));
    styles->set("b", rt::Dynamic("#0f0"));
    styles->set("c", rt::Dynamic("none"));
    styles->set("d", rt::Dynamic("url(#missing)"));
    // fallback is FillSolid(255). Only a key missing from the style map gets it.
    const rt::Dynamic xml(doc.node("t").xml), fallback = FillType::solid(255).toDynamic();
    struct Case {
        const char* key;
        const char* fill;
    };
    // "#0f0" expands to 0x00ff00, which is 65280. A url to an id that no gradient has gives
    // FillNone, not the fallback.
    for (const Case& c : {Case{"a", "FillGrad"}, Case{"b", "FillSolid(65280)"}, Case{"c", "FillNone"},
                          Case{"d", "FillNone"}, Case{"absent", "FillSolid(255)"}}) {
        const std::string fill =
            rt::toString(call(reader, "getFillStyle", {rt::Dynamic(c.key), xml, rt::Dynamic(styles), fallback})).str();
        // Only the prefix of the fill's text is compared, because a FillGrad's text goes on after
        // its name.
        EXPECT_EQ(fill.substr(0, std::string(c.fill).size()), c.fill) << c.key;
    }
    const rt::Dynamic text(rt::Ref<rt::Object>(doc.node("t").element.get()));
    // The quoted family keeps its inner space. The generic name serif becomes "_serif".
    const rt::Dynamic fonts = call(text, "parseFontFamily", {rt::Dynamic("'Noto Sans', serif")});
    EXPECT_EQ(rt::toString(fonts).str(), "[Noto Sans,_serif]");

    rt::Dynamic parser =
        rt::Type::createInstance(rt::Type::resolveClass("format.svg.PathParser"), rt::Dynamic(rt::makeArray()));
    const rt::Dynamic parsed = call(parser, "parse", {rt::Dynamic("M0 0 C1 1 2 2 3 3"), rt::Dynamic(false)});
    const rt::Dynamic cubic = parsed.as<rt::Array>()->get(1);
    // The expected result follows the linear form a + (b - a) * t, so 2 + (6 - 2) * 0.25 = 3.
    EXPECT_EQ(call(cubic, "Interp", {rt::Dynamic(2), rt::Dynamic(6), rt::Dynamic(0.25)}).asFloat(), 3);
}

}  // namespace
}  // namespace kestrin::svg
