// Scripts that once took the whole player down, run by the player itself: each now fails with its
// error, and the script (or the next one) goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <sys/stat.h>

#include "PlayerRun.hpp"
#include "support/NetTestSupport.hpp"
#include "support/SanitizerBudget.hpp"

namespace {

using namespace player_test;

struct HostileCase {
    const char* name;
    std::map<std::string, std::string> files;
    const char* error;  // in the output
};

// Each script prints "alive" once it got past its attempt. `shell` runs before the player.
void expectSurvived(const std::vector<HostileCase>& cases, const std::string& shell = "") {
    for (const HostileCase& c : cases) {
        fs::path bundle = scriptBundle(c.name, c.files);
        Outcome o = play(kPlayer, bundle, shell + " KESTRIN_HEADLESS=1 KESTRIN_VIRTUAL_CLOCK=1 KESTRIN_FRAMES=5");
        fs::remove_all(bundle);
        EXPECT_NE(o.status, -1) << c.name << " ended by a signal";
        EXPECT_NE(o.out.find(c.error), std::string::npos) << c.name << ": " << o.out;
        EXPECT_NE(o.out.find("alive"), std::string::npos) << c.name << ": " << o.out;
    }
}

TEST(ScriptSafety, AttemptsOnTheBridgeFailWithTheirErrors) {
    expectSurvived({
        {"upvalue_of_a_host_function",
         {{"Main.lua",
           "local f = Lib.Sys.trace\nprint(pcall(debug.setupvalue, f, 1, 'x'))\npcall(f, 'hi')\nprint('alive')\n"}},
         "Lua function expected, got C function"},
        {"entry_function_of_a_frame",
         {{"Main.lua",
           "for i = 1, 10 do\n  local info = debug.getinfo(i, 'fS')\n"
           "  if info and info.what == 'C' then print(i, pcall(info.func)) end\nend\nprint('alive')\n"}},
         "attempt to call a nil value"},
        {"metatable_of_another_class",
         {{"Main.lua",
           "local s = Lib.Media.Display.Sprite.new()\nlocal t = Lib.Media.Text.TextField.new()\n"
           "print(pcall(debug.setmetatable, s, debug.getmetatable(t)))\nprint(pcall(function() s.text = 'x' end))\n"
           "print('alive')\n"}},
         "cannot change a protected metatable"},
        {"recursion_through_event_listeners",
         {{"Main.lua",
           "local E = Lib.Media.Events.Event\nlocal s = Lib.Media.Display.Sprite.new()\n"
           "s:addEventListener('deep', function() s:dispatchEvent(E.new('deep')) end)\n"
           "print(pcall(s.dispatchEvent, s, E.new('deep')))\nprint('alive')\n"}},
         "C stack overflow"},
        {"malformed_bytecode",
         {{"Main.lua",
           "local code = string.dump(function(a, b) return a + b end)\n"
           "print(loadstring(code:sub(1, 12) .. string.rep('\\255', 32) .. code:sub(45)))\nprint('alive')\n"}},
         "attempt to load a binary chunk"},
        {"bytecode_thread",
         {{"Main.lua", "Lib.Sys.VM.Thread.create(string.dump(function() end))\nLib.Sys.sleep(0.2)\nprint('alive')\n"}},
         "attempt to load a binary chunk"},
        {"host_calls_in_a_thread",
         {{"Main.lua", "Lib.Sys.VM.Thread.create('/t.lua')\nLib.Sys.sleep(0.3)\nprint('alive')\n"},
          {"t.lua",
           "print(pcall(debug.setupvalue, Lib.Sys.trace, 1, 'x'))\n"
           "local u = newproxy(true)\ngetmetatable(u).__gc = function() collectgarbage('collect') Lib.Sys.trace('gc') "
           "end\n"
           "u = nil\ncollectgarbage()\nprint(pcall(debug.getregistry))\n"}},
         "debug.getregistry is not available"},
    });
}

// Small files that would decode for hours or into gigabytes: each is refused with its reason.
TEST(ScriptSafety, MediaFilesBeyondTheirBoundsAreRefused) {
    std::ifstream in(fs::path(KESTRIN_TEST_DIR) / "../kit/raster/fixtures/progressive.jpg", std::ios::binary);
    const std::string progressive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(progressive.size(), 4u);
    // Its last scan again and again: each is a pass over the whole image.
    const size_t lastScan = progressive.rfind("\xFF\xDA");
    std::string manyScans = progressive.substr(0, progressive.size() - 2);
    for (int i = 0; i < 3000; ++i) manyScans += progressive.substr(lastScan, progressive.size() - 2 - lastScan);
    manyScans += "\xFF\xD9";
    // 24348 samples at one a second: resampled to the device's rate, they once wrapped the mixer's
    // 32-bit buffer size to a few bytes.
    const std::string slowWav =
        std::string("RIFF\x5C\xBE\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x01\0\0\0\x02\0\0\0\x02\0\x10\0data\x38\xBE\0\0",
                    44) +
        std::string(48696, '\0');
    expectSurvived({
        {"progressive_jpeg_of_many_scans",
         {{"Main.lua", "print(pcall(Lib.Media.Display.BitmapData.load, 'assets/project/scans.jpg'))\nprint('alive')\n"},
          {"scans.jpg", manyScans}},
         "bad JPEG data: more than 100 scans"},
        {"sound_resampled_from_1_hz",
         {{"Main.lua",
           "local M = Lib.Media\nlocal s = M.Audio.Sound.new(M.Net.URLRequest.new('assets/project/slow.wav'))\n"
           "s:addEventListener('ioError', function(e) print(e.text) print('alive') end)\n"},
          {"slow.wav", slowWav}},
         "the decoded sound would take more than 256 MB"},
    });
}

// Devices, folders and pipes given to the media loaders and the TLS file readers are refused
// unread, and a file that is no font says so, by name.
TEST(ScriptSafety, MediaLoadersRefuseWhatIsNoMediaFile) {
    fs::path bundle = scriptBundle(
        "no_media_files",
        {{"Main.lua",
          "local M = Lib.Media\n"
          "local function try(f, ...) local ok, e = pcall(f, ...) print(ok and 'loaded' or e) end\n"
          "for _, path in ipairs({'/dev/zero', '/dev/urandom', 'assets/project', 'assets/project/pipe.png'}) do\n"
          "  try(M.Display.BitmapData.load, path)\nend\n"
          "try(M.Text.Font.registerFont, 'assets/project/notes.ttf')\n"
          "try(M.Text.Font.registerFontData, M.Text.Font.new('Notes'), Lib.Project.getBytes('/notes.ttf'))\n"
          "try(Lib.Sys.SSL.Certificate.loadFile, 'assets/project')\n"
          "try(Lib.Sys.SSL.Key.loadFile, '/dev/zero', false, nil)\n"
          "print('alive')\n"},
         {"notes.ttf", "these are notes, not glyphs\n"}});
    ASSERT_EQ(::mkfifo((bundle / "assets/project/pipe.png").c_str(), 0600), 0);
    Outcome o = playHeadless(bundle, 5);
    fs::remove_all(bundle);
    for (const char* error :
         {"cannot read /dev/zero (Could not read file /dev/zero: a character device, not a regular file)",
          "/dev/urandom: a character device, not a regular file",
          "Could not read file assets/project: a folder, not a regular file",
          "Could not read file assets/project/pipe.png: a pipe, not a regular file",
          "Font.registerFont: assets/project/notes.ttf is not a font file",
          "Font.registerFontData: the bytes given for font 'Notes' are not a font file",
          "Cannot load certificate file assets/project: Could not read file assets/project: a folder, not a regular "
          "file",
          "Cannot load key file /dev/zero: Could not read file /dev/zero: a character device, not a regular file",
          "alive"})
        EXPECT_NE(o.out.find(error), std::string::npos) << error << " in " << o.out;
    EXPECT_EQ(o.out.find("loaded"), std::string::npos) << o.out;
}

// A finalizer's error in the collection step that the exit of a compiled loop drives reaches the
// script as any finalizer's error does, where a pcall takes it: on the main script and on a
// script thread, where it once ended the process.
TEST(ScriptSafety, FinalizerErrorsAtTheExitOfCompiledLoopsAreErrors) {
    const std::string churn =
        "local ok, e = pcall(function()\n"
        "  local p = newproxy(true) getmetatable(p).__gc = function() error('boom') end p = nil\n"
        "  local t for i = 1, 1e7 do t = {i} end\nend)\nprint(ok, e)\n";
    const std::string port = std::to_string(nettest::freePort());
    expectSurvived({
        {"finalizer_error_page",
         {{"Main.lua", "Lib.WebServer.start('127.0.0.1', " + port +
                           ", 'assets/project/site', nil)\n"
                           "while not Lib.WebServer.isStarted('127.0.0.1', " +
                           port +
                           ") do Lib.Sys.sleep(0.01) end\n"
                           "local curl = io.popen('curl -s http://127.0.0.1:" +
                           port +
                           "/page.lua')\n"
                           "print(curl:read('*a'))\ncurl:close()\nprint('alive')\n"},
          {"site/page.lua", churn}},
         "false\tpage.lua:2: boom"},
        {"finalizer_error_main", {{"Main.lua", churn + "print('alive')\n"}}, "false\t/Main.lua:2: boom"},
        {"finalizer_error_thread",
         {{"Main.lua", "Lib.Sys.VM.Thread.create('/t.lua')\nLib.Sys.sleep(2)\nprint('alive')\n"}, {"t.lua", churn}},
         "false\t/t.lua:2: boom"},
    });
}

// The start script itself as bytecode: refused as any script's would be, not run.
TEST(ScriptSafety, ABytecodeStartScriptIsRefused) {
    fs::path bundle = scriptBundle("bytecode_main", {{"Main.lua", std::string("\x1bLJ\x02\x0a\xff\xff\xff\xff", 9)}});
    Outcome o = playHeadless(bundle, 5);
    fs::remove_all(bundle);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("attempt to load a binary chunk"), std::string::npos) << o.out;
}

// Memory that runs out is an error the script can catch, after which it goes on.
TEST(ScriptSafety, ExhaustedMemoryIsAnError) {
    if (testsupport::kSanitized) GTEST_SKIP() << "sanitizers reserve address space beyond any limit";
    expectSurvived({{"memory",
                     {{"Main.lua",
                       "local ok, e = pcall(function() local t = {} for i = 1, 1e9 do t[i] = {i} end end)\n"
                       "collectgarbage()\nprint(e)\nprint('alive')\n"}},
                     "not enough memory"}},
                   "ulimit -v 1000000;");
}

}  // namespace

namespace {

// Sounds made on a script thread while the main thread dispatches their load events: a sound
// whose constructor posted its events could be released by the main thread before its maker held
// it, and the thread then used a freed sound (the player crashed about one run in three).
TEST(ScriptSafety, SoundsMadeOnAScriptThreadOutliveTheirPostedEvents) {
    std::ifstream wav(std::string(KESTRIN_TEST_DIR) + "/fixtures/waits_on_stop/assets/project/chime.wav",
                      std::ios::binary);
    const std::string chime((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(chime.empty());
    fs::path bundle = scriptBundle(
        "sounds_on_a_thread",
        {{"Main.lua",
          "Lib.Sys.VM.Thread.create([[\n"
          "  local ok, e = pcall(function() for i = 1, 1000 do\n"
          "    local s = Lib.Media.Audio.Sound.new(Lib.Media.Net.URLRequest.new('assets/project/chime.wav'))\n"
          "    if s.bytesLoaded == 0 then print('not loaded') end\n"
          "  end end)\n"
          "  if not ok then print(e) end\n"
          "  io.open('made.mark', 'w'):close()\n"
          "]])\n"
          "local t = Lib.Media.Utils.Timer.new(1, 0)\n"
          "t:addEventListener('timer', function()\n"
          "  local made = io.open('made.mark')\n"
          "  if made then made:close() print('alive') Lib.Media.System.exit(0) end\n"
          "end)\n"
          "t:start()\n"},
         {"chime.wav", chime}});
    // Frames enough for any machine: the run ends once the thread is through.
    Outcome o = playHeadless(bundle, 100000000);
    fs::remove_all(bundle);
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("alive"), std::string::npos) << o.out << o.err;
    EXPECT_EQ(o.out.find("not loaded"), std::string::npos) << o.out;
}

}  // namespace
