// The drawing layer as scripts reach it: classes by name, members by name.
#include <gtest/gtest.h>

#include "runtime/core/Error.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"

namespace {

// Names are dotted script paths; the name goes into the failure message so a class that fails to
// resolve is identified.
rt::Dynamic make(const char* name, rt::Ref<rt::Array> args = rt::makeArray()) {
    rt::Class* c = rt::Type::resolveClass(name);
    EXPECT_NE(c, nullptr) << name;
    return rt::Type::createInstance(c, rt::Dynamic(args));
}

// Methods are looked up as fields by name and called with the arguments packed into one script
// array.
rt::Dynamic call(const rt::Dynamic& o, const char* name, std::vector<rt::Dynamic> args = {}) {
    return rt::Reflect::callMethod(o, rt::Reflect::field(o, name), rt::Dynamic(rt::makeArray(std::move(args))));
}

// The caps style is set by its name, and the round trip goes through the stream's text form before
// Gfx2Code turns the replay into source lines. The joint style, left unset, reads back as ROUND.
TEST(GfxScriptAccess, StreamRecordsAndReplaysIntoSourceText) {
    rt::Dynamic bytes = make("format.gfx.GfxBytes");
    rt::Dynamic style = make("format.gfx.LineStyle");
    rt::Reflect::setProperty(style, "capsStyle", rt::Dynamic("SQUARE"));
    rt::Reflect::setField(style, "thickness", rt::Dynamic(2));
    call(bytes, "lineStyle", {style});
    call(bytes, "moveTo", {rt::Dynamic(1), rt::Dynamic(2)});
    call(bytes, "eof");
    rt::Dynamic cls(rt::Type::resolveClass("format.gfx.GfxBytes"));
    rt::Dynamic again = call(cls, "fromString", {rt::Dynamic(rt::toString(bytes))});
    rt::Dynamic code = make("format.gfx.Gfx2Code");
    call(again, "iterate", {code});
    EXPECT_EQ(rt::toString(rt::Reflect::field(code, "commands")).str(),
              "[g.lineStyle(2,0,1,false,NORMAL,SQUARE,ROUND,3);,g.moveTo(1,2);]");
    EXPECT_EQ(rt::toString(rt::Reflect::getProperty(style, "jointStyle")).str(), "ROUND");
}

TEST(GfxScriptAccess, MissingRecordsAreErrors) {
    rt::Dynamic code = make("format.gfx.Gfx2Code");
    // A null line style and a number in place of a Gfx target both throw instead of being skipped.
    EXPECT_THROW(call(code, "lineStyle", {rt::Dynamic()}), rt::Thrown);
    EXPECT_THROW(call(make("format.gfx.GfxBytes"), "iterate", {rt::Dynamic(3)}), rt::Thrown);
}

}  // namespace
