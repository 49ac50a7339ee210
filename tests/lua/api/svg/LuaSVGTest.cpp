// Lib.SVG as a script reaches it: the byte stream's text form is read back through the binding.
#include <gtest/gtest.h>

#include <string_view>

#include "lua/ApiTables.hpp"
#include "runtime/text/Xml.hpp"
#include "support/ClassVm.hpp"

namespace {

namespace lua = kestrin::lua;

struct SvgVm : ClassVm {
    // The comma expression calls rt::Xml::staticClass() and discards its result, so that call
    // happens before ClassVm is built with the "Xml" class name.
    SvgVm()
        : ClassVm(((void)rt::Xml::staticClass(), std::initializer_list<const char*>{"Xml"}),
                  {"base", "string", "table"}) {
        // Finds "SVG" in kApiTableOrder and takes the shared table at the same index, so the
        // script sees Lib holding only SVG; if no entry matches, no Lib global is set.
        for (size_t place = 0; place < std::size(lua::kApiTableOrder); ++place)
            if (std::string_view(lua::kApiTableOrder[place]) == "SVG")
                vm->setVars(rt::Dynamic(
                    rt::makeAnon({{"Lib", rt::Dynamic(rt::makeAnon({{"SVG", lua::sharedApiTables()[place]}}))}})));
    }
};

TEST(LuaSVG, TheByteStreamsTextReadsBack) {
    SvgVm lua;
    // The round trip holds if the text parsed back prints the same and has a buffer of equal
    // length; Lua arrays are 1-based, so scaleModes[1] is the first mode.
    EXPECT_EQ(lua.run(R"(
        local GfxBytes = Lib.SVG.GfxBytes
        local xml = Xml.parse("<svg width='4' height='2'><rect width='3' height='1' fill='#ff8000'/></svg>")
        local bytes = Lib.SVG.Renderer.toBytes(xml)
        local text = tostring(bytes)
        local back = GfxBytes.fromString(text)
        return table.concat({tostring(tostring(back) == text), tostring(back.buffer.length == bytes.buffer.length),
                             GfxBytes.base64, tostring(GfxBytes.baseCode ~= nil), GfxBytes.scaleModes[1],
                             #GfxBytes.scaleModes, GfxBytes.capsStyles[3], GfxBytes.jointStyles[2],
                             GfxBytes.spreadMethods[3], GfxBytes.interpolationMethods[2]}, " ")
    )"),
              "true true ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/ true NORMAL 4 SQUARE MITER "
              "REFLECT LINEAR_RGB");
    // pcall catches the decoder's error, so the script returns false and the message instead of
    // failing the run.
    EXPECT_EQ(lua.run(R"(
        local ok, message = pcall(Lib.SVG.GfxBytes.fromString, "AB==")
        return tostring(ok) .. " " .. tostring(message)
    )"),
              "false BaseCode : invalid encoded char");
}

}  // namespace
