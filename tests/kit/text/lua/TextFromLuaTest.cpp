// Scripts drive text fields, formats and fonts by their names, through the real Lua bridge.
#include <gtest/gtest.h>

#include "kit/text/TextField.hpp"
#include "support/ClassVm.hpp"

using namespace rt;

namespace {

// A bare VM whose globals are the text classes.
struct TextVm : ClassVm {
    // The comma operator runs staticClass() for its effect and discards its result, so only the
    // name list reaches ClassVm. The second list names the Lua libraries opened.
    TextVm()
        : ClassVm((nme::TextField::staticClass(),  // links the text library, whose classes are then found by name
                   std::initializer_list<const char*>{"nme.text.TextField", "nme.text.TextFormat", "nme.text.Font",
                                                      "nme.text.TextFormatAlign", "nme.text.TextFieldAutoSize",
                                                      "nme.text.FontStyle"}),
                  {"base", "string", "table", "math"}) {}
};

}  // namespace

// The expected string traces as follows. Appending widens textWidth. autoSize LEFT makes width
// equal to ceil(textWidth) + 4. The first five characters keep the default format (_serif, 20,
// bold, not italic). There is one line, and the length is 11.
TEST(TextFromLua, FieldsFormatsAndMeasures) {
    TextVm lua;
    EXPECT_EQ(lua.run(R"(
        local t = new("nme.text.TextField")
        local f = new("nme.text.TextFormat", "_serif", 20, 0xFF0000, true)
        t.defaultTextFormat = f
        t.autoSize = TextFieldAutoSize.LEFT
        t.text = "Hello"
        local w = t.textWidth
        t:appendText(" world")
        local fmt = t:getTextFormat(0, 5)
        return table.concat({tostring(t.textWidth > w), tostring(t.width == math.ceil(t.textWidth) + 4),
                             fmt.font, tostring(fmt.size), tostring(fmt.bold), tostring(fmt.italic),
                             tostring(t.numLines), t:getLineText(0), tostring(t.length)}, " ")
    )"),
              "true true _serif 20 true false 1 Hello world 11");
    // Tags are dropped and &amp; becomes "&", giving "a&b". The paragraph's centre alignment
    // survives a setTextFormat with no range that only sets italic. maxScrollV is 1, and a new
    // field's type is "dynamic".
    EXPECT_EQ(lua.run(R"(
        local t = new("nme.text.TextField")
        t.htmlText = "<p align='center'><b>a</b>&amp;b</p>"
        local f = new("nme.text.TextFormat")
        f.italic = true
        t:setTextFormat(f)
        return t.text .. " " .. t:getTextFormat().align .. " " .. tostring(t:getTextFormat().italic) .. " " ..
               TextFormatAlign.CENTER .. " " .. tostring(t.maxScrollV) .. " " .. t.type
    )"),
              "a&b center true center 1 dynamic");
}

// A font built with BOLD reports it back as a device font. enumerateFonts(true) lists "_sans", and
// hasGlyphs covers "abc".
TEST(TextFromLua, FontsByNameAndStyle) {
    TextVm lua;
    EXPECT_EQ(lua.run(R"(
        local f = new("nme.text.Font", "_typewriter", FontStyle.BOLD)
        local found = false
        for _, d in ipairs(Font.enumerateFonts(true)) do
            if d.fontName == "_sans" then found = true end
        end
        return f.fontName .. " " .. tostring(f.fontStyle) .. " " .. tostring(f.fontType) .. " " .. tostring(found) ..
               " " .. tostring(f:hasGlyphs("abc"))
    )"),
              "_typewriter BOLD DEVICE true true");
    // A nil font changes nothing and reports nothing.
    EXPECT_EQ(lua.run("Font.registerFontData(nil, nil) Font.unregisterFontData(nil) return 'ok'"), "ok");
}
