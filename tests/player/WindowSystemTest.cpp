// SDL is opened when a run first needs it: a headless run that shows something and copies text
// never maps it, and a run that needs a window, when SDL cannot be opened, ends with the reason.
#include <gtest/gtest.h>

#include <fstream>

#include "PlayerRun.hpp"

namespace {

using namespace player_test;

const char* const kScript = R"(
local Display = Lib.Media.Display
local box = Display.Shape.new()
box.graphics:beginFill(0x808080, 1)
box.graphics:drawRect(0, 0, 10, 10)
Display.stage:addChild(box)
Lib.Media.Clipboard.generalClipboard.text = "copied"
local frame = 0
Display.stage:addEventListener(Lib.Media.Events.Event.ENTER_FRAME, function()
  frame = frame + 1
  if frame < 3 then return end
  local maps = io.open("/proc/self/maps", "r")
  local text = maps:read("*a")
  maps:close()
  print("text " .. Lib.Media.Clipboard.generalClipboard.text .. ", SDL mapped: " .. tostring(text:find("libSDL2") ~= nil))
  Lib.Media.System.exit(0)
end)
)";

const char* const kShown = "[print @/Main.lua]:15: text copied, SDL mapped: false\n";

TEST(WindowSystem, AHeadlessRunNeverMapsSdl) {
    fs::path bundle = scriptBundle("headless_without_sdl", {{"Main.lua", kScript}});
    Outcome o = playHeadless(bundle, 100);
    fs::remove_all(bundle);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kShown);
    EXPECT_EQ(o.err, "");
}

// An empty file stands in for SDL where the loader looks first.
TEST(WindowSystem, WithoutSdlAWindowRunEndsWithTheReasonAndAHeadlessRunGoesOn) {
    fs::path bundle = scriptBundle("no_sdl", {{"Main.lua", kScript}});
    const fs::path libraries = bundle.parent_path() / "no_sdl_libraries";
    fs::create_directories(libraries);
    std::ofstream(libraries / "libSDL2-2.0.so.0").close();
    const std::string env = "LD_LIBRARY_PATH='" + libraries.string() + "'";

    Outcome headless = playHeadless(bundle, 100, env);
    EXPECT_EQ(headless.status, 0);
    EXPECT_EQ(headless.out, kShown);

    Outcome window = play(kPlayer, bundle, env + " KESTRIN_HEADLESS=0 DISPLAY=:0");
    fs::remove_all(bundle);
    fs::remove_all(libraries);
    EXPECT_EQ(window.status, 255);
    EXPECT_NE(window.out.find("cannot open a window: SDL cannot be loaded: "), std::string::npos) << window.out;
    EXPECT_NE(window.out.find("libSDL2-2.0.so.0: file too short"), std::string::npos) << window.out;
}

}  // namespace
