// The readers as scripts reach them: classes by name, members by name.
#include <gtest/gtest.h>

#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"
#include "support/ThrownText.hpp"
#include "svg/FillType.hpp"

namespace {

// Looks the member up by name, then invokes it with the arguments packed into a single array, the
// way a script call arrives.
rt::Dynamic call(const rt::Dynamic& o, const char* name, std::vector<rt::Dynamic> args = {}) {
    return rt::Reflect::callMethod(o, rt::Reflect::field(o, name), rt::Dynamic(rt::makeArray(std::move(args))));
}

TEST(SvgScriptAccess, ParserAndSegments) {
    // The parser is built by class name with no constructor arguments.
    rt::Dynamic parser =
        rt::Type::createInstance(rt::Type::resolveClass("format.svg.PathParser"), rt::Dynamic(rt::makeArray()));
    // A move and a relative cubic; the cubic's offsets are added to the pen at (1, 2), so its
    // second control point is (1+2, 2+2) = (3, 4).
    rt::Dynamic segments = call(parser, "parse", {rt::Dynamic("M1 2 c1 1 2 2 3 3"), rt::Dynamic(false)});
    auto* list = segments.as<rt::Array>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->length(), 2u);
    EXPECT_EQ(rt::Reflect::field(list->get(1), "cx2").asFloat(), 3);
    // The cubic's type code seen from script.
    EXPECT_EQ(call(list->get(1), "getType").asInt(), 4);
    // Kept in a value of its own: a pointer into the call's temporary result would dangle.
    const rt::Dynamic quadratics = call(list->get(1), "toQuadratics", {rt::Dynamic(1), rt::Dynamic(2)});
    auto* quads = quadratics.as<rt::Array>();
    ASSERT_NE(quads, nullptr);
    EXPECT_EQ(quads->length(), 4u);
    // The parser's prev field holds the last segment parsed, whose reflection x is the cubic's
    // cx2, 3.
    EXPECT_EQ(call(rt::Reflect::field(parser, "prev"), "prevCX").asFloat(), 3);
}

TEST(SvgScriptAccess, ConfigAndFillValues) {
    // The class itself as a value, so static members are reached through the same helper.
    rt::Dynamic cls(rt::Type::resolveClass("format.svg.Config"));
    rt::Dynamic config = call(cls, "getInstance");
    EXPECT_EQ(rt::toString(rt::Reflect::field(config, "defaultFont")).str(), "sans-serif");
    EXPECT_EQ(rt::toString(kestrin::svg::FillType::solid(255).toDynamic()).str(), "FillSolid(255)");
    EXPECT_EQ(rt::toString(kestrin::svg::FillType::none().toDynamic()).str(), "FillNone");
    rt::Dynamic reader(rt::Type::resolveClass("format.svg.AttributeReader"));
    // A three-digit hex form doubles each digit: f, 0, a give ff, 00, aa.
    EXPECT_EQ(call(reader, "parseHex", {rt::Dynamic("f0a")}).asInt(), 0xff00aa);
    // The static _instance field holds the same object getInstance returned.
    EXPECT_EQ(
        rt::Reflect::field(rt::Dynamic(rt::Type::resolveClass("format.svg.Config")), "_instance").as<rt::Object>(),
        config.as<rt::Object>());
}

// Members refuse a value of the wrong class with a TypeError naming the parameter; constructors
// read it as nil.
TEST(SvgScriptAccess, MembersRefuseAnotherClassConstructorsReadItAsNil) {
    // A Point with x 1 and y 2, used as a value of the wrong class in every check below.
    const rt::Dynamic point =
        rt::Type::createInstance(rt::Type::resolveClass("nme.geom.Point"), rt::Dynamic(rt::makeArray({1, 2})));
    const rt::Dynamic code =
        rt::Type::createInstance(rt::Type::resolveClass("format.gfx.Gfx2Code"), rt::Dynamic(rt::makeArray()));
    const rt::Dynamic parser =
        rt::Type::createInstance(rt::Type::resolveClass("format.svg.PathParser"), rt::Dynamic(rt::makeArray()));
    const rt::Dynamic segments = call(parser, "parse", {rt::Dynamic("M1 2 L3 4"), rt::Dynamic(false)});
    const rt::Dynamic line = segments.as<rt::Array>()->get(1);
    // The message names the class, the method, the argument position, the class expected and the
    // class given.
    EXPECT_EQ(thrownText([&] { call(code, "newMatrix", {point}); }),
              "TypeError: format.gfx.Gfx2Code.newMatrix: argument 1 must be a nme.geom.Matrix or nil, got "
              "a nme.geom.Point");
    // A wrong class in either position of toGfx is refused; only the message's prefix is checked.
    EXPECT_EQ(thrownText([&] { call(line, "toGfx", {code, point}); }).rfind("TypeError: ", 0), 0u);
    EXPECT_EQ(thrownText([&] { call(line, "toGfx", {point}); }).rfind("TypeError: ", 0), 0u);
    // nil is accepted where a matrix may be, and toGfx accepts a call without its second argument.
    EXPECT_EQ(thrownText([&] { call(code, "newMatrix", {rt::Dynamic()}); }), "<nothing thrown>");
    EXPECT_EQ(thrownText([&] { call(line, "toGfx", {code}); }), "<nothing thrown>");
    // The constructor is given Points where it takes the XML and the parent, and leaves both
    // fields null instead of throwing.
    const rt::Dynamic orphan = rt::Type::createInstance(rt::Type::resolveClass("format.svg.DOMElement"),
                                                        rt::Dynamic(rt::makeArray({point, point, true})));
    EXPECT_TRUE(rt::Reflect::field(orphan, "xml").isNull());
    EXPECT_TRUE(rt::Reflect::field(orphan, "parentDOM").isNull());
}

}  // namespace
