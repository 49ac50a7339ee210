// The drawing API as a Lua script reaches it: members by name, optional arguments left out,
// enumeration and class arguments, errors of the kit reaching the script.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.hpp"
#include "kit/display/BitmapData.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Function.hpp"

using namespace nme;

namespace {

// Runs Lua chunks against the kit. The VM is given a callback that records each error message in
// errors, the base, string, table and math libraries, and a function new that builds any
// registered class by name.
struct ScriptVm {
    std::vector<std::string> errors;
    rt::Ref<kestrin::LuaJIT> vm;
    ScriptVm() {
        // The callback captures this, so a ScriptVm must stay where it was built; a copy or a move
        // would leave the callback writing into the old object's errors.
        vm = rt::make<kestrin::LuaJIT>(rt::Dynamic(rt::makeFunction(1, [this](rt::Args a) {
            errors.push_back(rt::toString(rt::arg(a, 0)).str());
            return rt::Dynamic();
        })));
        vm->loadLibs(rt::make<rt::Array>(std::vector<rt::Dynamic>{"base", "string", "table", "math"}));
        // new("nme.display.Graphics", ...) constructs any registered class by name.
        auto construct = rt::makeFunction(rt::Function::kVariadic, [](rt::Args a) {
            rt::Class* c = rt::Class::resolve(rt::toString(rt::arg(a, 0)).view());
            if (!c) rt::throwError("no class");
            // The class name is dropped and the rest goes to the constructor, so
            // new("nme.display.BitmapData", 4, 4, true, 0xFF00FFFF) passes on the two sizes, the
            // flag and the colour. The min keeps a call with no arguments at all from taking a
            // span past the end.
            return c->construct(a.subspan(std::min<size_t>(1, a.size())));
        });
        vm->setVars(rt::makeAnon({{"new", rt::Dynamic(construct)}}));
    }
    // The value the chunk returns is what the tests read back, here a Graphics or an array.
    rt::Dynamic run(const char* chunk) { return vm->execute(rt::String(chunk), rt::String("graphics")); }
};

}  // namespace

TEST(GraphicsFromLua, DrawsThroughTheScriptInterface) {
    ScriptVm lua;
    rt::Dynamic result = lua.run(R"(
        local g = new("nme.display.Graphics")
        g:lineStyle(2, 0x0000FF)
        g:beginFill(0xFF0000)
        g:drawCircle(20, 20, 15)
        g:endFill()
        local m = new("nme.geom.Matrix")
        m:createGradientBox(20, 20)
        g:beginGradientFill("linear", {0x00FF00, 0x000000}, {1, 1}, {0, 255}, m, "reflect")
        g.drawRect(g, 40, 0, 20, 20)
        g:lineStyle()
        local b = new("nme.display.BitmapData", 4, 4, true, 0xFF00FFFF)
        g:beginBitmapFill(b, nil, false)
        g:drawRect(0, 40, 4, 4)
        return g
    )");
    // The message after << is built only when the check fails, so front() is never read on an
    // empty list.
    ASSERT_TRUE(lua.errors.empty()) << lua.errors.front();
    auto* g = result.as<Graphics>();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->hitTestLocal(20, 20));
    // (7, 7) lies inside the circle's box but about 18.4 from its centre, beyond the radius 15
    // plus the stroke's half width of 1.
    EXPECT_FALSE(g->hitTestLocal(7, 7));
    Surface s = test::renderAt1(*g, 64, 48);
    EXPECT_EQ(test::argbAt(s, 20, 20), 0xFFFF0000u);
    EXPECT_EQ(test::argbAt(s, 20, 5), 0xFF0000FFu);  // the stroke on the circle's top
    // The gradient box spans x 0..20 from green to black, and reflect mirrors it each period:
    // 20..40 runs back to green and 40..60 runs green to black again, so x 41 is near full green.
    EXPECT_GT((test::argbAt(s, 41, 10) >> 8) & 0xFF, 200u);
    EXPECT_EQ(test::argbAt(s, 2, 42), 0xFF00FFFFu);
}

TEST(GraphicsFromLua, BitmapDataColoursAndErrorsAsScriptsSeeThem) {
    ScriptVm lua;
    rt::Dynamic result = lua.run(R"(
        local b = new("nme.display.BitmapData", 2, 2, true, 0)
        b:setPixel32(0, 0, 0xFF112233)
        local seen = b:getPixel32(0, 0)
        local ok, err = pcall(function() b:copyPixels(nil, nil, nil) end)
        return {seen == 0xFF112233, ok, string.find(tostring(err), "source is null") ~= nil, b.width, b.rect.height}
    )");
    ASSERT_TRUE(lua.errors.empty()) << lua.errors.front();
    auto* r = result.as<rt::Array>();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->get(0).asBool());  // colours come back as the number the script wrote
    // pcall returned false because copyPixels with a nil source raised an error that the script
    // caught.
    EXPECT_FALSE(r->get(1).asBool());
    EXPECT_TRUE(r->get(2).asBool());
    EXPECT_EQ(r->get(3).asInt(), 2);
    EXPECT_EQ(r->get(4).asInt(), 2);
}
