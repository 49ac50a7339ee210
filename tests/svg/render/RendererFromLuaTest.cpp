// Scripts reach documents and the renderer by name through the real Lua bridge.
#include <gtest/gtest.h>

#include "RenderSupport.hpp"
#include "support/ClassVm.hpp"

namespace kestrin::svg::test {
namespace {

struct RenderVm : ClassVm {
    // The comma expression calls SVG::staticClass() and drops its result, so only the two class
    // names reach ClassVm.
    RenderVm()
        : ClassVm((SVG::staticClass(), std::initializer_list<const char*>{"format.SVG", "nme.display.Shape"}),
                  {"base", "string", "table"}) {}
};

// Traced: the whole extent spans x 0 to 10 + 8 = 18; the filter keeps only b, so onlyB starts at
// 10; scale 2 doubles 20 x 10 to 40x20.
TEST(RendererFromLua, DocumentsRenderMeasureAndFilter) {
    RenderVm lua;
    EXPECT_EQ(lua.run(R"(
        local svg = new("format.SVG", "<svg width='20' height='10'><rect id='a' width='5' height='5'/>" ..
                                      "<rect id='b' x='10' width='8' height='2'/><text y='9'>t</text></svg>")
        local r = new("format.svg.SVGRenderer", svg.data)
        local all, onlyB = r:getExtent(), r:getExtent(nil, function(id, groups) return id == "b" end)
        local bitmap = r:renderBitmap(nil, 2)
        local shape = new("nme.display.Shape")
        svg:render(shape.graphics, 1, 1)
        return table.concat({svg.data.width, all.width, onlyB.x, bitmap.width .. "x" .. bitmap.height,
                             r:findText().text, tostring(svg:awaitImages())}, " ")
    )"),
              "20 18 10 40x20 t true");
    // An html root makes new raise, and pcall turns that into false.
    EXPECT_EQ(lua.run(R"(return (pcall(new, "format.SVG", "<html/>")))"), "false");
}

}  // namespace
}  // namespace kestrin::svg::test
