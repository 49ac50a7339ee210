// Script mode redraws what a click's handler changed in place: use copies follow their source
// (and a copy changed itself stays drawn), and text a handler appends or replaces is drawn once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "HeadlessRun.hpp"
#include "ScriptDocument.hpp"
#include "kit/app/InputInjection.hpp"
#include "kit/app/Lib.hpp"
#include "kit/app/SnapshotFile.hpp"
#include "runtime/core/Function.hpp"

namespace {

// The document shown headless for a few frames with one click at (x, y); the last frame.
nme::Surface clickedFrame(const char* name, const std::string& svg, int x, int y, std::string* failure = nullptr) {
    return ::clickedFrame(name, svg, {{x, y}}, [&](ScriptDocument& d) {
        if (failure) *failure = d.global("failure");
    });
}

constexpr uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu, kWhite = 0xffffffffu;

TEST(ScriptModeRedraw, UseCopiesStayDrawnWhenTheSourceOrACopyChanges) {
    // The click lands on the source: it and both copies turn green.
    nme::Surface source = clickedFrame("use_source", R"svg(<svg xmlns="http://www.w3.org/2000/svg"
        xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">
      <rect id="src" x="0" y="0" width="20" height="20" fill="#ff0000" onclick="this:setAttribute('fill', '#00ff00')"/>
      <use xlink:href="#src" x="40"/><use xlink:href="#src" y="40"/></svg>)svg",
                                       10, 10);
    ASSERT_EQ(source.width, 100);
    EXPECT_EQ(source.at(10, 10), kGreen);
    EXPECT_EQ(source.at(50, 10), kGreen);
    EXPECT_EQ(source.at(10, 50), kGreen);

    // The click lands on a copy, whose handler changes the copy alone.
    nme::Surface copy = clickedFrame("use_copy", R"svg(<svg xmlns="http://www.w3.org/2000/svg"
        xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">
      <rect id="src" x="0" y="0" width="20" height="20" fill="#ff0000" onclick="this:setAttribute('fill', '#0000ff')"/>
      <use xlink:href="#src" x="40"/></svg>)svg",
                                     50, 10);
    EXPECT_EQ(copy.at(10, 10), kRed);
    EXPECT_EQ(copy.at(50, 10), kBlue);
    EXPECT_EQ(copy.at(70, 10), kWhite);
}

// The columns from x0 to x1 with dark (text) pixels in rows y0 to y1.
int inkColumns(const nme::Surface& s, int y0, int y1, int x0, int x1) {
    int columns = 0;
    for (int x = x0; x < x1; ++x) {
        bool ink = false;
        for (int y = y0; y < y1 && !ink; ++y) ink = (s.at(x, y) & 0xff) < 0x80;
        columns += ink;
    }
    return columns;
}

TEST(ScriptModeRedraw, AppendedTextIsDrawnAndAChangeReplacesIt) {
    const char* document = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
      <rect x="0" y="60" width="100" height="40" fill="#ffffff" onclick="%s"/>
      <text id="t" x="2" y="30" font-size="20">%s</text></svg>)svg";
    auto frame = [&](const char* name, const char* handler, const char* text) {
        char svg[1024];
        std::snprintf(svg, sizeof svg, document, handler, text);
        std::string failure;
        nme::Surface shown = clickedFrame(name, svg, 50, 80, &failure);
        EXPECT_EQ(failure, "nil") << name;
        return shown;
    };
    nme::Surface untouched = frame("text_none", "", "");
    EXPECT_EQ(inkColumns(untouched, 5, 40, 0, 100), 0);
    nme::Surface appended =
        frame("text_append",
              "local ok, e = pcall(function() local t = document:getElementById('t'); "
              "t:appendChild(document:createTextNode('WWW')) end); if not ok then failure = tostring(e) end",
              "");
    int wide = inkColumns(appended, 5, 40, 0, 100);
    EXPECT_GT(wide, 20);  // the appended text is drawn
    // A later change draws the whole text anew, and the old drawing goes.
    nme::Surface moved = frame("text_move",
                               "local ok, e = pcall(function() local t = document:getElementById('t'); "
                               "t:appendChild(document:createTextNode('W')); t:setAttribute('x', '50') end); "
                               "if not ok then failure = tostring(e) end",
                               "WW");
    EXPECT_EQ(inkColumns(moved, 5, 40, 0, 48), 0);
    EXPECT_GT(inkColumns(moved, 5, 40, 50, 100), 20);
}

}  // namespace
