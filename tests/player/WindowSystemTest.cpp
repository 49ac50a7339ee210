// SDL and GL are opened when a run first needs them: a headless run that shows something and
// copies text never maps SDL, and a run that needs a window, when SDL cannot be opened, ends with
// the reason.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>

#include "PlayerRun.hpp"

namespace {

using namespace player_test;

const char* const kScript = R"(
local function mapped(name)
  local maps = io.open("/proc/self/maps", "r")
  local text = maps:read("*a")
  maps:close()
  return tostring(text:find(name, 1, true) ~= nil)
end
print("before the first frame, GL mapped: " .. mapped("libGLESv2"))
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
  print("text " .. Lib.Media.Clipboard.generalClipboard.text .. ", GL mapped: " .. mapped("libGLESv2") ..
        ", SDL mapped: " .. mapped("libSDL2"))
  Lib.Media.System.exit(0)
end)
)";

// GL opens with the first frame that shows something; SDL not at all.
const char* const kShown =
    "[print @/Main.lua]:8: before the first frame, GL mapped: false\n"
    "[print @/Main.lua]:19: text copied, GL mapped: true, SDL mapped: false\n";

TEST(WindowSystem, AHeadlessRunNeverMapsSdl) {
    fs::path bundle = scriptBundle("headless_without_sdl", {{"Main.lua", kScript}});
    Outcome o = playHeadless(bundle, 100);
    fs::remove_all(bundle);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kShown);
    EXPECT_EQ(o.err, "");
}

// Empty files stand in for the named libraries where the loader looks first; the environment
// that points there.
std::string withoutLibraries(const fs::path& folder, std::initializer_list<const char*> names) {
    fs::create_directories(folder);
    for (const char* name : names) std::ofstream(folder / name).close();
    return "LD_LIBRARY_PATH='" + folder.string() + "'";
}

TEST(WindowSystem, WithoutSdlAWindowRunEndsWithTheReasonAndAHeadlessRunGoesOn) {
    fs::path bundle = scriptBundle("no_sdl", {{"Main.lua", kScript}});
    const fs::path libraries = bundle.parent_path() / "no_sdl_libraries";
    const std::string env = withoutLibraries(libraries, {"libSDL2-2.0.so.0"});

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

// Without GL a run that shows something ends with the reason, as when no context can be made;
// one that shows nothing goes on.
TEST(WindowSystem, WithoutGlOnlyARunThatShowsSomethingFails) {
    fs::path bundle = scriptBundle("no_gl", {{"Main.lua", "print('shown nothing')"}});
    fs::path showing = scriptBundle("no_gl_showing", {{"Main.lua", kScript}});
    const fs::path libraries = bundle.parent_path() / "no_gl_libraries";
    const std::string env = withoutLibraries(libraries, {"libEGL.so.1", "libGLESv2.so.2"});
    Outcome quiet = playHeadless(bundle, 5, env);
    Outcome shown = playHeadless(showing, 100, env);
    fs::remove_all(bundle);
    fs::remove_all(showing);
    fs::remove_all(libraries);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "[print @/Main.lua]:1: shown nothing\n");
    EXPECT_EQ(shown.status, 1);
    EXPECT_NE(shown.out.find("no offscreen OpenGL context"), std::string::npos) << shown.out;
}

}  // namespace
