/*
 * Tests of the SVG attribute reader. They cover lengths with units and percentages, param()
 * lengths, colours, style maps and the style cascade, font and marker shorthands, fills that name
 * gradients or patterns by id, transform lists, and updates to the shared Config. One reader per
 * test is built over a stub 400x300 document with no params. The helpers put one attribute on a
 * fresh element and read it back as a length, catch the message a bad value throws, or build a
 * style map. ParamLengths swaps in a reader that has params.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "svg/AttributeReader.hpp"

namespace kestrin::svg {
namespace {

// Fixed document size, which percentages resolve against when the element gives no owner viewBox:
// 50% of width is 200 and 50% of height is 150.
struct Document : ReaderDocument {
    double documentWidth() const override { return 400; }
    double documentHeight() const override { return 300; }
};

// The two things a length read asks of its source: the XML node carrying the attribute and the
// viewBox of the owning svg, if any.
struct Element : LengthSource {
    rt::Ref<rt::Xml> node = rt::Xml::createElement("rect");
    std::optional<Size> viewBox;
    const rt::Xml* xml() const override { return node.get(); }
    std::optional<Size> ownerViewBox() const override { return viewBox; }
};

class AttributeReaderTest : public ::testing::Test {
protected:
    Document doc;
    // Built with null params, so a param() length can only fall back to the number written after
    // it.
    rt::Ref<AttributeReader> reader = rt::make<AttributeReader>(doc, nullptr);

    // The fallback is -1, so a result of -1 means the attribute was not found. An attribute that
    // is present but does not parse gives NaN instead.
    double length(const char* name, const char* value, std::optional<LengthSource::Size> box = std::nullopt) {
        Element e;
        e.node->set(name, value);
        e.viewBox = box;
        return reader->getFloat(e, name, -1);
    }
    // Catches only rt::Thrown and returns its value as text. An empty string means the value was
    // accepted.
    std::string failure(const char* value) {
        try {
            length("x", value);
        } catch (const rt::Thrown& e) {
            return rt::toString(e.value()).str();
        }
        return "";
    }
    rt::Ref<rt::StringMap> styleMap(std::initializer_list<std::pair<const char*, const char*>> entries) {
        auto m = rt::make<rt::StringMap>();
        for (auto& [k, v] : entries) m->set(k, rt::Dynamic(v));
        return m;
    }
};

// Percentages resolve against the box: x against its width, y against its height.
TEST_F(AttributeReaderTest, LengthsWithUnits) {
    LengthSource::Size box{200, 100};
    EXPECT_EQ(length("x", "50%", box), 100);
    EXPECT_EQ(length("y", "50%", box), 50);
    // A radius percentage resolves against the box diagonal over the square root of 2:
    // sqrt(200²+100²)/sqrt(2) is about 158.11, so 50% is about 79.06.
    EXPECT_NEAR(length("r", "50%", box), 50 * std::sqrt(200.0 * 200 + 100 * 100) / std::sqrt(2.0) / 100, 1e-12);
    EXPECT_EQ(length("width", "50%"), 200);  // the document's size without an owner svg
    EXPECT_EQ(length("height", "50%"), 150);
    // Physical units go through screenDPI: 10 mm is 10/25.4 inches times the DPI.
    EXPECT_NEAR(length("x", "10mm"), 10 / 25.4 * Config::getInstance().screenDPI, 1e-12);
    double dpi = Config::getInstance().screenDPI;
    // 12pt is 12/72 in, 1.27cm is 0.5 in, and 3pc is 36pt, which is 0.5 in. The spaces around "
    // 12pt " are tolerated.
    for (auto [text, inches] : {std::pair{" 12pt ", 12 / 72.0}, {"2in", 2.0}, {"1.27cm", 0.5}, {"3pc", 0.5}})
        EXPECT_NEAR(length("x", text), inches * dpi, 1e-9) << text;
    // px is taken as is, with no DPI scaling.
    EXPECT_EQ(length("x", "12px"), 12);
    EXPECT_TRUE(std::isnan(length("x", "abc")));
    // An element without the attribute yields the fallback, here 7.
    Element none;
    EXPECT_EQ(reader->getFloat(none, "x", 7), 7);
}

// Without params, param(w) alone reads as NaN and a number after it, as in param(w)5, is the
// default. Once w is set, the parameter wins and spaces inside the parentheses are allowed.
TEST_F(AttributeReaderTest, ParamLengths) {
    EXPECT_TRUE(std::isnan(length("x", "param(w)")));
    EXPECT_EQ(length("x", "param(w)5"), 5);
    auto params = rt::make<rt::StringMap>();
    params->set("w", rt::Dynamic("30"));
    reader = rt::make<AttributeReader>(doc, params);
    EXPECT_EQ(length("x", "param( w )5"), 30);
    // Malformed param syntax throws, and the message quotes the whole text.
    EXPECT_EQ(failure("param w"), "param - unknown syntax : param w");
    EXPECT_EQ(failure("param(w"), "param - unknown syntax : missing ) : param(w");
}

// getColor returns the fallback, nullopt, or a 0xRRGGBB value, depending on the text.
TEST_F(AttributeReaderTest, Colours) {
    struct Case {
        const char* text;
        std::optional<int> want;
    };
    // Three hex digits double each digit, so #F0A becomes ff00aa. "#" and "#xyz" give 0, not the
    // fallback. rgb() percentages scale to 255, so 50% gives 7f. A missing component counts as 0,
    // an empty one is skipped, and extra ones are dropped. An unclosed rgb() and an empty text
    // give the fallback. Names ignore case. Bare hex and "none" give nullopt.
    const Case cases[] = {
        {"#F0A", 0xff00aa},
        {"#ff8000", 0xff8000},
        {"#", 0},
        {"#xyz", 0},
        {"#abcd", 0xaabbcc},
        {" RGB( 100% , 0 , 50% ) ", 0xff007f},
        {"rgb(1,2)", 0x010200},
        {"rgb(1,,2,3,4)", 0x010203},
        {"rgb(1,2,3", 0x123},
        {"Red", 0xff0000},
        {"RED", 0xff0000},
        {"mediumpurple", 0x9370d8},
        {"orange", 0xffa500},
        {"darkslategrey", 0x2f4f4f},
        {"ff0000", std::nullopt},
        {"0xff0000", std::nullopt},
        {"none", std::nullopt},
        {"", 0x123},
    };
    for (const Case& c : cases) EXPECT_EQ(reader->getColor(c.text, 0x123), c.want) << c.text;
    // parseHex expands the short form the same way and returns 0 for text that is not hex.
    EXPECT_EQ(AttributeReader::parseHex("abc"), 0xaabbcc);
    EXPECT_EQ(AttributeReader::parseHex("zz"), 0);
}

// Components are clamped to 0..255, both as numbers and as percentages: 256 and 200% become ff,
// and -5 becomes 00.
TEST_F(AttributeReaderTest, RgbComponentsAreClamped) {
    EXPECT_EQ(reader->getColor("rgb(256,0,0)", std::nullopt), 0xff0000);
    EXPECT_EQ(reader->getColor("rgb(-5,300,0)", std::nullopt), 0x00ff00);
    EXPECT_EQ(reader->getColor("rgb(0,0,200%)", std::nullopt), 0x0000ff);
}

// An empty entry or a null map falls back. For strokes and colours, "none" gives nullopt while a
// missing key gives the fallback.
TEST_F(AttributeReaderTest, StyleReaders) {
    auto s = styleMap({{"w", "50%"}, {"empty", ""}, {"stroke", "none"}, {"fill", "blue"}, {"cap", "round"}});
    EXPECT_EQ(reader->getFloatStyle("w", s, 3), 50);
    EXPECT_EQ(reader->getFloatStyle("empty", s, 3), 3);
    EXPECT_EQ(reader->getFloatStyle("w", nullptr, 3), 3);
    EXPECT_EQ(reader->getStrokeStyle("stroke", s, 1), std::nullopt);
    EXPECT_EQ(reader->getStrokeStyle("absent", s, 1), 1);
    // The colour name blue reads as 0xff.
    EXPECT_EQ(reader->getColorStyle("fill", s, 1), 0xff);
    EXPECT_EQ(reader->getColorStyle("stroke", s, 1), std::nullopt);
    EXPECT_EQ(reader->getStyle("cap", s, "x").str(), "round");
    EXPECT_EQ(reader->getStyle("absent", s, "x").str(), "x");
    rt::StringMap conversion;
    conversion.set("round", rt::Dynamic(7));
    // getStyleAndConvert maps a value through the table. A value not in the table gives the
    // default, 0 here.
    EXPECT_EQ(reader->getStyleAndConvert("cap", s, rt::Dynamic(0), conversion).asInt(), 7);
    EXPECT_EQ(reader->getStyleAndConvert("fill", s, rt::Dynamic(0), conversion).asInt(), 0);
}

// Fill text names ids registered with setGrad and setPattern. "g1" is registered as both a
// gradient and a pattern.
TEST_F(AttributeReaderTest, Fills) {
    auto grad = rt::make<gfx::Gradient>();
    auto pattern = rt::make<gfx::BitmapFill>();
    reader->setGrad("g1", grad);
    reader->setPattern("g1", pattern);
    reader->setPattern("p1", pattern);
    auto fill = [&](const char* text) {
        return reader->getFillStyle("fill", styleMap({{"fill", text}}), FillType::solid(0x123));
    };
    // When the id names both kinds, the gradient is used.
    EXPECT_EQ(fill("url(#g1)").gradient, grad);  // a gradient wins over a pattern of the same id
    EXPECT_EQ(fill("url(#p1)").pattern, pattern);
    EXPECT_EQ(fill("url(#nothing)").kind, FillType::FillNone);  // nothing there, nothing written after it
    // An unknown url() followed by a colour takes that colour. With nothing after it, the fill is
    // none.
    EXPECT_EQ(fill("url(#nothing) #00ff00").color, 0x00ff00);
    EXPECT_EQ(fill("none").kind, FillType::FillNone);
    // Unparsable and empty fill text keep the default solid 0x123.
    EXPECT_EQ(fill("bogus").color, 0x123);
    EXPECT_EQ(fill("#00ff00").color, 0x00ff00);
    EXPECT_EQ(fill("").color, 0x123);
    // The stroke reader gives nullopt for a url() value.
    EXPECT_EQ(reader->getStrokeStyle("fill", styleMap({{"fill", "url(#g1)"}}), std::nullopt), std::nullopt);
}

// Within the style attribute a later declaration of the same name overrides an earlier one, and
// names are trimmed, so " fill :green" sets fill. Stroke-width comes from a plain attribute.
TEST_F(AttributeReaderTest, StyleCascade) {
    auto node = rt::Xml::createElement("rect");
    node->set("style", "fill:red;stroke:blue; fill :green;nocolon");
    node->set("fill", "green");
    node->set("stroke-width", "2");
    auto own = reader->getStyles(*node, nullptr, {"fill", "stroke", "stroke-width"}, {"display", "opacity"});
    EXPECT_EQ(rt::toString(own->get("fill")).str(), "green");  // " fill :green" names fill too, and comes last
    EXPECT_EQ(rt::toString(own->get("stroke")).str(), "blue");
    EXPECT_FALSE(own->exists("fill "));
    EXPECT_EQ(rt::toString(own->get("stroke-width")).str(), "2");

    // The child's own opacity 0.5 is multiplied by the parent's 0.5, giving 0.25. Fill and
    // font-size are inherited from the parent. Display, though the parent has it, is not carried
    // over.
    auto parent = styleMap({{"opacity", "0.5"}, {"fill", "red"}, {"display", "none"}, {"font-size", "9"}});
    auto child = rt::Xml::createElement("rect");
    child->set("opacity", "0.5");
    auto s = reader->getStyles(*child, parent, {"fill"}, {"display", "opacity"});
    EXPECT_EQ(rt::toString(s->get("opacity")).str(), "0.25");
    EXPECT_EQ(rt::toString(s->get("fill")).str(), "red");
    EXPECT_FALSE(s->exists("display"));
    EXPECT_EQ(rt::toString(s->get("font-size")).str(), "9");
    // With no opacity of its own, the element inherits the parent's 0.5 unchanged.
    auto bare = reader->getStyles(*rt::Xml::createElement("g"), parent, {}, {"display", "opacity"});
    EXPECT_EQ(rt::toString(bare->get("opacity")).str(), "0.5");
}

// Shorthands only fill properties the element does not set itself. The font shorthand splits into
// style, weight, size and family and drops the /1.5 line height. Without a size it sets nothing.
// marker sets start and end, while an explicit marker-mid keeps its own value. Opacities accept
// percentages, with or without a space before the %.
TEST_F(AttributeReaderTest, ShorthandsFillWhatTheElementLeavesAndOpacitiesTakePercentages) {
    struct Case {
        const char* style;
        std::vector<std::pair<const char*, const char*>> want;  // "-": absent
    } cases[] = {
        {"font: italic bold 12px/1.5 'DejaVu Serif', serif",
         {{"font-style", "italic"},
          {"font-weight", "bold"},
          {"font-size", "12px"},
          {"font-family", "'DejaVu Serif', serif"}}},
        {"font: 600 x-large sans-serif; font-size: 9",
         {{"font-weight", "600"}, {"font-size", "9"}, {"font-style", "-"}}},
        {"font: bold serif", {{"font-weight", "-"}, {"font-family", "-"}}},  // no size: no font
        {"marker: url(#m); marker-mid: none",
         {{"marker-start", "url(#m)"}, {"marker-mid", "none"}, {"marker-end", "url(#m)"}}},
        {"opacity: 50%; fill-opacity: 25 %; stroke-opacity: 0.3",
         {{"opacity", "0.5"}, {"fill-opacity", "0.25"}, {"stroke-opacity", "0.3"}}},
    };
    for (const Case& c : cases) {
        auto node = rt::Xml::createElement("text");
        node->set("style", c.style);
        auto s = reader->getStyles(*node, nullptr, {}, {"opacity"});
        // "-" in a case means the key must be absent from the resulting map.
        for (const auto& [key, value] : c.want)
            EXPECT_EQ(s->exists(key) ? rt::toString(s->get(key)).str() : "-", value) << c.style << ": " << key;
    }
}

// A transform text applied to a start matrix, and the matrix expected after it.
struct TransformCase {
    const char* text;
    nme::geom::Affine start, want;
};

// Entries run a, b, c, d, tx, ty, with x' = a·x + c·y + tx and y' = b·x + d·y + ty. Each step
// applies in the frame of the steps before it, so after scale(2) a translate of 10,20 moves by
// 20,40. Rotating 90 degrees about (10,0) gives tx 10 and ty -10, which keeps that point fixed.
TEST_F(AttributeReaderTest, Transforms) {
    const nme::geom::Affine id;
    const nme::geom::Affine rot90{0, 1, -1, 0, 0, 0};  // a quarter turn
    const TransformCase cases[] = {
        {"translate(10,20) scale(2)", id, {2, 0, 0, 2, 10, 20}},
        {"scale(2) translate(10,20)", id, {2, 0, 0, 2, 20, 40}},
        {"scale(2 3)", id, {2, 0, 0, 3, 0, 0}},
        {"scale(2,3)", id, {2, 0, 0, 3, 0, 0}},
        {"matrix(1 0 0 1 5 6)", id, {1, 0, 0, 1, 5, 6}},
        {"matrix(1,0,0,1,5,6)", id, {1, 0, 0, 1, 5, 6}},
        {"translate(10)", id, {1, 0, 0, 1, 10, 0}},
        {"rotate(90)", id, rot90},
        {"rotate(90 10 0)", id, {0, 1, -1, 0, 10, -10}},
        {"translate(5,0) rotate(90)", id, {0, 1, -1, 0, 5, 0}},
        {"skewX(45)", id, {1, 0, 1, 1, 0, 0}},
        {"skewY(45)", id, {1, 1, 0, 1, 0, 0}},
        {"translate(10,20), scale(2)", id, {2, 0, 0, 2, 10, 20}},
        {"rotate (90)\n,matrix( 1 0 0 1 5 6 )", id, {0, 1, -1, 0, -6, 5}},
        // A sign or a second point starts the next number, as editors write them.
        {"translate(30-20)", id, {1, 0, 0, 1, 30, -20}},
        {"matrix(1 0 0-1 0 100)", id, {1, 0, 0, -1, 0, 100}},
        {"translate(1.5.5)", id, {1, 0, 0, 1, 1.5, 0.5}},
        {"translate(1e1-2E-1)", id, {1, 0, 0, 1, 10, -0.2}},
        {"scale(+2-.5)", id, {2, 0, 0, -0.5, 0, 0}},
        // Under an earlier rotation the steps act in the rotated frame.
        {"translate(10,0)", rot90, {0, 1, -1, 0, 0, 10}},
        {"scale(2,3)", rot90, {0, 2, -3, 0, 0, 0}},
    };
    // Compared with a tolerance because rotation through sin and cos leaves tiny rounding errors.
    for (const auto& c : cases) {
        nme::geom::Affine m = c.start;
        reader->applyTransform(m, c.text);
        const double got[] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
        const double want[] = {c.want.a, c.want.b, c.want.c, c.want.d, c.want.tx, c.want.ty};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << c.text << " entry " << i;
    }
}

// Collects trace output. setTrace returns the previous handler, which is put back before the
// lambda's captured vector goes out of scope.
TEST_F(AttributeReaderTest, UnknownTransformsAreTracedAndSkipped) {
    std::vector<std::string> traced;
    auto previous =
        rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { traced.push_back(rt::toString(v).str()); });
    nme::geom::Affine m;
    // Each step with unknown syntax is traced and skipped, including rotate with two arguments.
    // The valid translate(1,2) still applies, which gives tx 1.
    reader->applyTransform(m, "spin(45) rotate(1,2) translate(1,2) translate(3 x) scale(2,,3) scale(2,)");
    rt::setTrace(previous);
    EXPECT_EQ(traced, (std::vector<std::string>{
                          "Warning, unknown transform:spin(45)", "Warning, unknown transform:rotate(1,2)",
                          "Warning, unknown transform:translate(3 x)", "Warning, unknown transform:scale(2,,3)",
                          "Warning, unknown transform:scale(2,)"}));
    EXPECT_EQ(m.tx, 1);
    EXPECT_EQ(m.a, 1);
}

// Reads a fixture that the transform patterns cannot decide, and expects a trace, no throw, and
// the handler restored.
TEST_F(AttributeReaderTest, TransformsThePatternsCannotDecideAreSkipped) {
    // A transform list on which the matrix pattern backtracks until the engine gives up.
    std::ifstream in(KESTRIN_TEST_DIR "/fixtures/transform-backtracking.bin", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    std::vector<std::string> traced;
    auto previous =
        rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { traced.push_back(rt::toString(v).str()); });
    nme::geom::Affine m;
    EXPECT_NO_THROW(reader->applyTransform(m, rt::String(text) + " translate(1,2)"));
    rt::setTrace(previous);
    EXPECT_FALSE(traced.empty());
}

// Config is a shared instance, so the values set here remain for later tests.
TEST(Config, UpdatesAndInvalidFields) {
    Config& c = Config::getInstance();
    EXPECT_EQ(c.defaultFont.str(), "sans-serif");
    // "14.5" is stored as the integer 14. The unparsable "big" leaves 14 in place, and an unknown
    // name passes silently through updateConfig.
    c.updateConfig("mediumFontSize", "14.5");
    EXPECT_EQ(c.mediumFontSize, 14);
    c.updateConfig("mediumFontSize", "big");
    EXPECT_EQ(c.mediumFontSize, 14);
    c.updateConfig("unknown", "1");
    c.updateStringParam("defaultFontColor", "#ff0000");
    EXPECT_EQ(c.defaultFontColor.str(), "#ff0000");
    c.updateIntParam("mediumFontSize", "12");
    EXPECT_EQ(c.mediumFontSize, 12);
    // updateIntParam, unlike updateConfig, throws for a field it does not know.
    try {
        c.updateIntParam("nope", "1");
        FAIL();
    } catch (const rt::Thrown& e) {
        EXPECT_EQ(rt::toString(e.value()).str(), "Invalid field:nope");
    }
    // Sets the shared font colour to #000000 at the end of the test.
    c.updateStringParam("defaultFontColor", "#000000");
}

}  // namespace
}  // namespace kestrin::svg
