// What a script author sees of a mistake: the position of the host call that failed, a short
// traceback under the error line, TypeErrors for values with no reading as the parameter's
// type, missing files named, and the exit status of a headless run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "PlayerRun.hpp"

namespace {

using namespace player_test;

struct ScriptCase {
    const char* name;
    std::map<std::string, std::string> files;
    int status;
    const char* out;
};

void expectCases(const std::vector<ScriptCase>& cases, long frames = 5, const std::string& env = "") {
    for (const ScriptCase& c : cases) {
        fs::path bundle = scriptBundle(c.name, c.files);
        Outcome o = playHeadless(bundle, frames, env);
        fs::remove_all(bundle);
        EXPECT_EQ(o.status, c.status) << c.name;
        EXPECT_EQ(o.out, c.out) << c.name;
        EXPECT_EQ(o.err, "") << c.name;
    }
}

TEST(ScriptErrors, UncaughtErrorsShowWhereTheyHappened) {
    expectCases({
        // the host call's own line first, then its callers
        {"host_call",
         {{"Main.lua", "local stage = Lib.Media.Display.stage\nlocal function add(v)\n  stage:addChild(v)\nend\nadd('hello')\n"}},
         1,
         "TypeError: nme.display.DisplayObjectContainer.addChild: argument 1 must be a nme.display.DisplayObject or nil,"
         " got a string (\"hello\")\nstack traceback:\n\t/Main.lua:3: in function 'add'\n\t/Main.lua:5: in main chunk\n"},
        // the kit's own error for a nil child keeps its text
        {"nil_child", {{"Main.lua", "Lib.Media.Display.stage:addChild(nil)\n"}}, 1,
         "TypeError: Error #2007: Parameter child must be non-null.\nstack traceback:\n\t/Main.lua:1: in main chunk\n"},
        {"lua_error", {{"Main.lua", "local function f()\n  error('boom')\nend\nf()\n"}}, 1,
         "/Main.lua:2: boom\nstack traceback:\n\t/Main.lua:2: in function 'f'\n\t/Main.lua:4: in main chunk\n"},
        // a listener's failure, on a later frame
        {"listener",
         {{"Main.lua", "local s = Lib.Media.Display.Sprite.new()\nLib.Media.Display.stage:addEventListener('enterFrame', function()\n"
                       "  s.graphics:drawRect(0, 0)\nend)\n"}},
         1,
         "TypeError: nme.display.Graphics.drawRect: argument 3 is missing (4 expected)\nstack traceback:\n"
         "\t/Main.lua:3: in function </Main.lua:2>\n"},
        // at most six frames, innermost first
        {"deep",
         {{"Main.lua", "local function f(n)\n  if n == 0 then error('deep') end\n  f(n - 1)\nend\nf(10)\n"}},
         1,
         "/Main.lua:2: deep\nstack traceback:\n\t/Main.lua:2: in function 'f'\n\t/Main.lua:3: in function 'f'\n"
         "\t/Main.lua:3: in function 'f'\n\t/Main.lua:3: in function 'f'\n\t/Main.lua:3: in function 'f'\n"
         "\t/Main.lua:3: in function 'f'\n"},
        // a module reads like the start script, in its errors and its prints
        {"module",
         {{"Main.lua", "require('/lib/m.lua')\n"}, {"lib/m.lua", "print('loading')\nlocal t = nil\nreturn t.x\n"}},
         1,
         "[print @/lib/m.lua]:1: loading\n/lib/m.lua:3: attempt to index local 't' (a nil value)\nstack traceback:\n"
         "\t/lib/m.lua:3: in main chunk\n\t/Main.lua:1: in main chunk\n"},
        // caught errors are the script's business: the message alone, nothing printed
        {"caught", {{"Main.lua", "print(pcall(function() Lib.Media.Display.stage:getChildAt('zero') end))\n"}}, 0,
         "[print @/Main.lua]:1: false\tTypeError: nme.display.DisplayObjectContainer.getChildAt: argument 1 must be a "
         "number, got a string (\"zero\")\n"},
    });
}

// One rule for what scripts pass: no sensible reading as the parameter's type is a TypeError,
// numbers and numeric text and nil where a member has its own default go through.
TEST(ScriptErrors, ValuesWithoutAReadingAreTypeErrors) {
    const char* script = R"(local D = Lib.Media.Display
local s = D.Sprite.new()
D.stage:addChild(s)
local function try(label, f)
  local ok, e = pcall(f)
  print(label, ok and "ok" or e)
end
try("x", function() s.x = "abc" end)
try("alpha", function() s.alpha = nil end)
try("timer", function() Lib.Media.Utils.Timer.new("abc") end)
try("fill", function() s.graphics:beginFill("red") end)
try("rect", function() s.graphics:drawRect() end)
try("index", function() D.stage:getChildAt() end)
try("listen", function() s:addEventListener(nil, function() end) end)
try("child", function() D.stage:addChild({}) end)
try("str", function() Lib.Str.charAt("abc", {}) end)
try("numbers", function() s.x = 12.5; s.y = "7"; s.scaleX = true end)
try("defaults", function() Lib.Media.Utils.Timer.new(nil); s.graphics:beginFill(); s.graphics:lineStyle(1) end)
print(s.x, s.y, s.scaleX, s.alpha, D.stage:getChildAt(0) == s)
)";
    expectCases({{"conversions", {{"Main.lua", script}}, 0,
                  "[print @/Main.lua]:6: x\tTypeError: nme.display.DisplayObject.x: the value must be a number, got a string (\"abc\")\n"
                  "[print @/Main.lua]:6: alpha\tTypeError: nme.display.DisplayObject.alpha: the value must be a number, got nil\n"
                  "[print @/Main.lua]:6: timer\tTypeError: Utils.Timer: argument 1 must be a number, got a string (\"abc\")\n"
                  "[print @/Main.lua]:6: fill\tTypeError: nme.display.Graphics.beginFill: argument 1 must be a number, got a string (\"red\")\n"
                  "[print @/Main.lua]:6: rect\tTypeError: nme.display.Graphics.drawRect: argument 1 is missing (4 expected)\n"
                  "[print @/Main.lua]:6: index\tTypeError: nme.display.DisplayObjectContainer.getChildAt: argument 1 is missing (1 expected)\n"
                  "[print @/Main.lua]:6: listen\tTypeError: addEventListener: the event type must be a string, got nil\n"
                  "[print @/Main.lua]:6: child\tTypeError: nme.display.DisplayObjectContainer.addChild: argument 1 must be a nme.display.DisplayObject or nil, got a table\n"
                  "[print @/Main.lua]:6: str\tTypeError: charAt: argument 2 must be a number, got a table\n"
                  "[print @/Main.lua]:6: numbers\tok\n"
                  "[print @/Main.lua]:6: defaults\tok\n"
                  "[print @/Main.lua]:19: 12.5\t7\t1\t1\ttrue\n"}});
}

// The usual slips of a newcomer fail at their own line, naming what was wrong.
TEST(ScriptErrors, SlipsAreNamedWhereTheyHappen) {
    expectCases({
        {"misspelt_method",
         {{"Main.lua", "local s = Lib.Media.Display.Sprite.new()\ns.graphics:beginFil(0xff0000)\n"}},
         1,
         "nme.display.Graphics has no member 'beginFil'\nstack traceback:\n\t/Main.lua:2: in main chunk\n"},
        {"misspelt_field", {{"Main.lua", "local s = Lib.Media.Display.Sprite.new()\n\ns.widht = 10\n"}}, 1,
         "nme.display.Sprite has no field 'widht'\nstack traceback:\n\t/Main.lua:3: in main chunk\n"},
        {"swapped_listener",
         {{"Main.lua", "Lib.Media.Display.stage:addEventListener(function() end, 'enterFrame')\n"}},
         1,
         "TypeError: addEventListener: the listener must be a function, got a string (\"enterFrame\")\n"
         "stack traceback:\n\t/Main.lua:1: in main chunk\n"},
        // the kit's byte array where the file functions take Bytes
        {"wrong_buffer", {{"Main.lua", "Lib.Sys.IO.File._.saveBytes('x.bin', Lib.Media.Utils.ByteArray.new())\n"}}, 1,
         "TypeError: sys.io.File.saveBytes: argument 2 must be a Bytes, got a nme.utils.ByteArray\n"
         "stack traceback:\n\t/Main.lua:1: in main chunk\n"},
        {"thread_without_slash", {{"Main.lua", "Lib.Sys.VM.Thread.create('worker.lua')\n"}, {"worker.lua", ""}}, 1,
         "thread script 'worker.lua' not found: a project path starts with \"/\" (\"/worker.lua\")\n"
         "stack traceback:\n\t/Main.lua:1: in main chunk\n"},
    });
}

TEST(ScriptErrors, MissingFilesAreNamed) {
    expectCases({
        {"require",
         {{"Main.lua", "print(pcall(require, '/lib/typo.lua'))\nprint(pcall(require, '/lib/empty.lua'))\n"}, {"lib/empty.lua", ""}},
         0,
         "[print @/Main.lua]:1: false\tmodule '/lib/typo.lua' not found\n[print @/Main.lua]:2: true\ttrue\n"},
        {"require_without_slash", {{"Main.lua", "print(pcall(require, 'lib/m.lua'))\n"}, {"lib/m.lua", "return 1\n"}}, 0,
         "[print @/Main.lua]:1: false\tmodule 'lib/m.lua' not found: a project module is named from \"/\" (\"/lib/m.lua\")\n"},
        {"thread", {{"Main.lua", "print(pcall(Lib.Sys.VM.Thread.create, '/missing.lua'))\n"}}, 0,
         "[print @/Main.lua]:1: false\tthread script '/missing.lua' not found\n"},
    });
}

// Headless, a run that reported an uncaught error or could not write its snapshot ends with 1,
// unless the script chose its status.
TEST(ScriptErrors, HeadlessStatusTellsABrokenRun) {
    expectCases({
        {"syntax", {{"Main.lua", "local x = = 1\n"}}, 1, "/Main.lua:1: unexpected symbol near '='\n"},
        {"uncaught", {{"Main.lua", "pcall(error, 'x')\nerror('once')\n"}}, 1, "/Main.lua:2: once\nstack traceback:\n\t/Main.lua:2: in main chunk\n"},
        {"exit_after_error",
         {{"Main.lua", "Lib.Media.Display.stage:addEventListener('enterFrame', function() Lib.Media.System.exit(0) end)\n"
                       "Lib.Sys.VM.Thread.create('error(\"in thread\")')\nLib.Sys.sleep(0.2)\n"}},
         0, "thread:1: in thread\nstack traceback:\n\tthread:1: in main chunk\n"},
        {"clean", {{"Main.lua", "print('fine')\n"}}, 0, "[print @/Main.lua]:1: fine\n"},
    });
    fs::path bundle = scriptBundle("snapshot", {{"Main.lua", "print('drawn')\n"}});
    Outcome o = playHeadless(bundle, 2, "KESTRIN_SNAPSHOT=/nonexistent/dir/shot.png");
    fs::remove_all(bundle);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "[print @/Main.lua]:1: drawn\ncannot write the snapshot /nonexistent/dir/shot.png\n");
}

TEST(ScriptErrors, MalformedFrameCountIsRefused) {
    fs::path bundle = scriptBundle("frames", {{"Main.lua", "print('never')\n"}});
    for (const char* frames : {"abc", "-1", "12x", " 5"}) {
        Outcome o = play(kPlayer, bundle, std::string("KESTRIN_HEADLESS=1 KESTRIN_FRAMES='") + frames + "'");
        EXPECT_EQ(o.status, 255) << frames;
        EXPECT_EQ(o.out, std::string("Error : KESTRIN_FRAMES must be a number of frames, not '") + frames + "'\n") << frames;
    }
    fs::remove_all(bundle);
}

// The stage and window proxies' accessors by name, and the whole frame-rate range.
TEST(ScriptErrors, StageProxyAccessorsByName) {
    const char* script = R"(local stage = Lib.Media.Display.stage
stage.frameRate = 1000
print(stage.frameRate, stage.get_frameRate(), stage:get_stageWidth() == stage.stageWidth, stage.get_window() == stage.window)
stage.window:set_title("named")
print(stage.window.get_title(), stage.window:get_width() == stage.window.width, type(stage:get_stage3Ds()))
)";
    expectCases({{"stage", {{"Main.lua", script}}, 0,
                  "[print @/Main.lua]:3: 1000\t1000\ttrue\ttrue\n[print @/Main.lua]:5: named\ttrue\ttable\n"}});
}

// In console mode printed lines go to the panel over the stage, not to standard output.
TEST(ScriptErrors, ConsoleModeTakesTheOutput) {
    fs::path bundle = scriptBundle("console", {{"Main.lua", "print('to the panel')\n"}});
    EXPECT_EQ(playHeadless(bundle, 3).out, "[print @/Main.lua]:1: to the panel\n");
    Outcome o = playHeadless(bundle, 3, "KESTRIN_CONSOLE=1");
    fs::remove_all(bundle);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
}

TEST(ScriptErrors, DoctypeInSettingsIsRead) {
    expectCases({{"doctype",
                  {{"assets/config.xml", "<?xml version='1.0'?>\n<!DOCTYPE config [\n  <!ENTITY n \"x\">\n]>\n<config startPath='/Main.lua'/>\n"},
                   {"Main.lua", "print('read')\n"}},
                  0, "[print @/Main.lua]:1: read\n"}});
}

}  // namespace
