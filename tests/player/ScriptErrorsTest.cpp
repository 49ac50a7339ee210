// What a script author sees of a mistake: the position of the host call that failed, a short
// traceback under the error line, TypeErrors for values with no reading as the parameter's
// type, missing files named, and the exit status of a headless run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "PlayerRun.hpp"
#include "support/NetTestSupport.hpp"

namespace {

using namespace player_test;

struct ScriptCase {
    const char* name;
    std::map<std::string, std::string> files;
    int status;
    std::string out;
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
         {{"Main.lua",
           "local stage = Lib.Media.Display.stage\nlocal function add(v)\n  stage:addChild(v)\nend\nadd('hello')\n"}},
         1,
         "/Main.lua:3: TypeError: nme.display.DisplayObjectContainer.addChild: argument 1 must be a "
         "nme.display.DisplayObject or nil,"
         " got a string (\"hello\")\nstack traceback:\n\t/Main.lua:3: in function 'add'\n\t/Main.lua:5: in main "
         "chunk\n"},
        // the kit's own error for a nil child keeps its text
        {"nil_child",
         {{"Main.lua", "Lib.Media.Display.stage:addChild(nil)\n"}},
         1,
         "/Main.lua:1: Error #2007: Parameter child must be non-null.\nstack traceback:\n\t/Main.lua:1: in main "
         "chunk\n"},
        {"lua_error",
         {{"Main.lua", "local function f()\n  error('boom')\nend\nf()\n"}},
         1,
         "/Main.lua:2: boom\nstack traceback:\n\t/Main.lua:2: in function 'f'\n\t/Main.lua:4: in main chunk\n"},
        // a listener's failure, on a later frame
        {"listener",
         {{"Main.lua",
           "local s = Lib.Media.Display.Sprite.new()\nLib.Media.Display.stage:addEventListener('enterFrame', "
           "function()\n"
           "  s.graphics:drawRect(0, 0)\nend)\n"}},
         1,
         "/Main.lua:3: TypeError: nme.display.Graphics.drawRect: argument 3 is missing (4 expected)\nstack traceback:\n"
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
        // caught errors are the script's business: the message and its line, nothing printed
        {"caught",
         {{"Main.lua", "print(pcall(function() Lib.Media.Display.stage:getChildAt('zero') end))\n"}},
         0,
         "[print @/Main.lua]:1: false\t/Main.lua:1: TypeError: nme.display.DisplayObjectContainer.getChildAt: argument "
         "1 must be a "
         "number, got a string (\"zero\")\n"},
    });
}

// A host error reads as Lua's own error("..."): the line of the script that called, once, however
// many host calls and callbacks it passed through; no line when no script called (pcall itself).
TEST(ScriptErrors, HostErrorsNameTheCallingLineOnce) {
    const std::string missing = "TypeError: nme.display.Graphics.drawRect: argument 2 is missing (4 expected)";
    const std::string sprite = "local s = Lib.Media.Display.Sprite.new()\n";
    expectCases({
        {"caught",
         {{"Main.lua", sprite + "print(pcall(function() s.graphics:drawRect(0) end))\n"}},
         0,
         "[print @/Main.lua]:2: false\t/Main.lua:2: " + missing + "\n"},
        {"called_by_pcall",
         {{"Main.lua", "print(pcall(Lib.Sys.Json._.parse, '[1,'))\n"}},
         0,
         "[print @/Main.lua]:1: false\tInvalid JSON: unexpected end of text at line 1, column 4\n"},
        {"uncaught",
         {{"Main.lua", sprite + "\ns.graphics:drawRect(0)\n"}},
         1,
         "/Main.lua:3: " + missing + "\nstack traceback:\n\t/Main.lua:3: in main chunk\n"},
        // a callback's own line, not the line of the host call that ran it
        {"in_callback",
         {{"Main.lua", sprite +
                           "local re = Lib.Sys.EReg.new('b', 'g')\nprint(pcall(function()\n  re:map('abc', function()\n"
                           "    s.graphics:drawRect(0)\n  end)\nend))\n"}},
         0,
         "[print @/Main.lua]:3: false\t/Main.lua:5: " + missing + "\n"},
        {"host_in_callback_in_host",
         {{"Main.lua", sprite + "local re = Lib.Sys.EReg.new('b', 'g')\nre:map('abc', function()\n"
                                "  re:map('b', function() s.widht = 1 end)\nend)\n"}},
         1,
         "/Main.lua:4: nme.display.Sprite has no field 'widht'\nstack traceback:\n\t/Main.lua:4: in function "
         "</Main.lua:4>\n"
         "\t/Main.lua:4: in function </Main.lua:3>\n\t/Main.lua:3: in main chunk\n"},
        {"lua_error_in_callback",
         {{"Main.lua",
           "local re = Lib.Sys.EReg.new('b', 'g')\nprint(pcall(re.map, re, 'abc', function() error('inner') end))\n"}},
         0,
         "[print @/Main.lua]:2: false\t/Main.lua:2: inner\n"},
        {"listener",
         {{"Main.lua", sprite + "s:addEventListener('ping', function()\n  s.graphics:drawRect(0)\nend)\n"
                                "s:dispatchEvent(Lib.Media.Events.Event.new('ping'))\n"}},
         1,
         "/Main.lua:3: " + missing +
             "\nstack traceback:\n\t/Main.lua:3: in function </Main.lua:2>\n"
             "\t/Main.lua:5: in main chunk\n"},
        // reported from the main loop, as frames are
        {"timer",
         {{"Main.lua", sprite + "local t = Lib.Media.Utils.Timer.new(10, 1)\nt:addEventListener('timer', function()\n"
                                "  s.graphics:drawRect(0)\nend)\nt:start()\n"}},
         1,
         "/Main.lua:4: " + missing + "\nstack traceback:\n\t/Main.lua:4: in function </Main.lua:3>\n"},
        {"thread",
         {{"Main.lua", "Lib.Sys.VM.Thread.create('/worker.lua')\nLib.Sys.sleep(0.3)\n"},
          {"worker.lua", "local x = 1\nLib.Sys.IO.File._.getContent('/nonexistent/x')\n"}},
         1,
         "/worker.lua:2: Could not read file /nonexistent/x: No such file or directory\nstack traceback:\n"
         "\t/worker.lua:2: in main chunk\n"},
        // a finalizer of the script's that reads an object the same collection released
        {"released_in_finalizer",
         {{"Main.lua",
           "do\n  local p, s = newproxy(true), Lib.Media.Display.Sprite.new()\n"
           "  getmetatable(p).__gc = function() print(pcall(function() return s.x end)) end\nend\n"
           "collectgarbage()\nLib.Media.System.exit(0)\n"}},
         0,
         "[print @/Main.lua]:3: false\t/Main.lua:3: Host object released\n"},
        // a module's syntax error names the module's line alone, its require in the traceback
        {"module_syntax",
         {{"Main.lua", "local x = 1\nrequire('/lib/bad.lua')\n"}, {"lib/bad.lua", "local y = 1\nlocal = 2\n"}},
         1,
         "/lib/bad.lua:2: '<name>' expected near '='\nstack traceback:\n\t/Main.lua:2: in main chunk\n"},
    });
}

// An error value that is no text is reported as what it says of itself (its __tostring, or its
// type and first fields) after the line that raised it; a pcall in the script still gets the
// value itself. An error inside a coroutine names its own line, after the line that resumed it.
TEST(ScriptErrors, ErrorObjectsSayWhatTheyHoldAndWhereTheyWereRaised) {
    const std::string toStringTable = "setmetatable({}, {__tostring = function() return 'no stock left' end})";
    expectCases({
        {"table",
         {{"Main.lua", "local x = 1\nerror({code = 7, why = 'full'})\n"}},
         1,
         "/Main.lua:2: (error object is a table value: {code = 7, why = \"full\"})\nstack traceback:\n"
         "\t/Main.lua:2: in main chunk\n"},
        {"nil",
         {{"Main.lua", "local function f()\n  error()\nend\nf()\n"}},
         1,
         "/Main.lua:2: (error object is a nil value)\nstack traceback:\n\t/Main.lua:2: in function 'f'\n"
         "\t/Main.lua:4: in main chunk\n"},
        {"tostring_in_timer",
         {{"Main.lua", "local t = Lib.Media.Utils.Timer.new(10, 1)\nt:addEventListener('timer', function()\n  error(" +
                           toStringTable + ")\nend)\nt:start()\n"}},
         1,
         "/Main.lua:3: no stock left\nstack traceback:\n\t/Main.lua:3: in function </Main.lua:2>\n"},
        {"in_thread",
         {{"Main.lua", "Lib.Sys.VM.Thread.create('/worker.lua')\nLib.Sys.sleep(0.3)\n"},
          {"worker.lua", "local x = 1\nerror({why = 'no'})\n"}},
         1,
         "/worker.lua:2: (error object is a table value: {why = \"no\"})\nstack traceback:\n\t/worker.lua:2: in main "
         "chunk\n"},
        // through a host call, the script's pcall gets the report as text; its own pcall the value
        {"through_listener",
         {{"Main.lua",
           "local s = Lib.Media.Display.Sprite.new()\ns:addEventListener('ping', function()\n  error({code = "
           "7})\nend)\n"
           "print(pcall(s.dispatchEvent, s, Lib.Media.Events.Event.new('ping')))\n"
           "local ok, e = pcall(error, {code = 8})\nprint(ok, e.code)\n"}},
         0,
         "[print @/Main.lua]:5: false\t/Main.lua:3: (error object is a table value: {code = 7})\n"
         "[print @/Main.lua]:7: false\t8\n"},
        {"in_coroutine",
         {{"Main.lua",
           "local step = coroutine.wrap(function()\n  Lib.Media.Display.Sprite.new().graphics:drawRect(0)\nend)\n"
           "local co = coroutine.create(function()\n  error('stuck')\nend)\nprint(coroutine.resume(co))\nstep()\n"}},
         1,
         "[print @/Main.lua]:7: false\t/Main.lua:5: stuck\n"
         "/Main.lua:8: /Main.lua:2: TypeError: nme.display.Graphics.drawRect: argument 2 is missing (4 expected)\n"
         "stack traceback:\n\t/Main.lua:8: in main chunk\n"},
    });
}

// A page's error is logged with the page's line, and the client's 500 answer carries that
// message without the traceback.
TEST(ScriptErrors, PageErrorsNameThePageLine) {
    const std::string port = std::to_string(nettest::freePort());
    fs::path bundle =
        scriptBundle("page", {{"Main.lua", "Lib.WebServer.start('127.0.0.1', " + port +
                                               ", 'assets/project/site', nil)\n"
                                               "while not Lib.WebServer.isStarted('127.0.0.1', " +
                                               port +
                                               ") do Lib.Sys.sleep(0.01) end\n"
                                               "local curl = io.popen('curl -s http://127.0.0.1:" +
                                               port +
                                               "/page.lua')\n"
                                               "print(curl:read('*a'))\ncurl:close()\nLib.Media.System.exit(0)\n"},
                              {"site/page.lua", "local x = 1\nLib.Sys.IO.File._.getContent('/nonexistent/x')\n"}});
    Outcome o = playHeadless(bundle, 200);
    fs::remove_all(bundle);
    EXPECT_EQ(o.status, 0);
    const std::string message = "page.lua:2: Could not read file /nonexistent/x: No such file or directory";
    EXPECT_EQ(o.out.rfind(message + "\nstack traceback:\n\tpage.lua:2: in main chunk\n", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("Status: Lua exception\r\nMessage: " + message), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("Message: " + message + "\nstack"), std::string::npos) << o.out;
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
    expectCases(
        {{"conversions",
          {{"Main.lua", script}},
          0,
          "[print @/Main.lua]:6: x\t/Main.lua:8: TypeError: nme.display.DisplayObject.x: the value must be a number, "
          "got a string (\"abc\")\n"
          "[print @/Main.lua]:6: alpha\t/Main.lua:9: TypeError: nme.display.DisplayObject.alpha: the value must be a "
          "number, got nil\n"
          "[print @/Main.lua]:6: timer\t/Main.lua:10: TypeError: Utils.Timer: argument 1 must be a number, got a "
          "string (\"abc\")\n"
          "[print @/Main.lua]:6: fill\t/Main.lua:11: TypeError: nme.display.Graphics.beginFill: argument 1 must be a "
          "number, got a string (\"red\")\n"
          "[print @/Main.lua]:6: rect\t/Main.lua:12: TypeError: nme.display.Graphics.drawRect: argument 1 is missing "
          "(4 expected)\n"
          "[print @/Main.lua]:6: index\t/Main.lua:13: TypeError: nme.display.DisplayObjectContainer.getChildAt: "
          "argument 1 is missing (1 expected)\n"
          "[print @/Main.lua]:6: listen\t/Main.lua:14: TypeError: addEventListener: the event type must be a string, "
          "got nil\n"
          "[print @/Main.lua]:6: child\t/Main.lua:15: TypeError: nme.display.DisplayObjectContainer.addChild: argument "
          "1 must be a nme.display.DisplayObject or nil, got a table\n"
          "[print @/Main.lua]:6: str\t/Main.lua:16: TypeError: charAt: argument 2 must be a number, got a table\n"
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
         "/Main.lua:2: nme.display.Graphics has no member 'beginFil'\nstack traceback:\n\t/Main.lua:2: in main "
         "chunk\n"},
        {"misspelt_field",
         {{"Main.lua", "local s = Lib.Media.Display.Sprite.new()\n\ns.widht = 10\n"}},
         1,
         "/Main.lua:3: nme.display.Sprite has no field 'widht'\nstack traceback:\n\t/Main.lua:3: in main chunk\n"},
        {"swapped_listener",
         {{"Main.lua", "Lib.Media.Display.stage:addEventListener(function() end, 'enterFrame')\n"}},
         1,
         "/Main.lua:1: TypeError: addEventListener: the listener must be a function, got a string (\"enterFrame\")\n"
         "stack traceback:\n\t/Main.lua:1: in main chunk\n"},
        // the kit's byte array where the file functions take Bytes
        {"wrong_buffer",
         {{"Main.lua", "Lib.Sys.IO.File._.saveBytes('x.bin', Lib.Media.Utils.ByteArray.new())\n"}},
         1,
         "/Main.lua:1: TypeError: sys.io.File.saveBytes: argument 2 must be a Bytes, got a nme.utils.ByteArray\n"
         "stack traceback:\n\t/Main.lua:1: in main chunk\n"},
        // a method's object argument of another class, or Bytes where the kit's ByteArray goes
        {"sound_from_bytes",
         {{"Main.lua",
           "local bytes = Lib.Sys.IO.Bytes._.ofString('RIFF')\n"
           "Lib.Media.Audio.Sound.new():loadCompressedDataFromByteArray(bytes, bytes.length)\n"}},
         1,
         "/Main.lua:2: TypeError: nme.media.Sound.loadCompressedDataFromByteArray: argument 1 must be a "
         "nme.utils.ByteArray"
         " or nil, got a Bytes\nstack traceback:\n\t/Main.lua:2: in main chunk\n"},
        {"sound_volume_as_number",
         {{"Main.lua", "local x = 1\nLib.Media.Audio.Sound.new():play(0, 0, 0.5)\n"}},
         1,
         "/Main.lua:2: TypeError: nme.media.Sound.play: argument 3 must be a nme.media.SoundTransform or nil, got a "
         "number (0.5)\n"
         "stack traceback:\n\t/Main.lua:2: in main chunk\n"},
        // the picture's display object where its pixels go
        {"bitmap_for_pixels",
         {{"Main.lua",
           "local D, G = Lib.Media.Display, Lib.Media.Geom\nlocal pixels = D.BitmapData.new(4, 4)\n"
           "pixels:copyPixels(D.Bitmap.new(pixels), G.Rectangle.new(0, 0, 4, 4), G.Point.new(0, 0))\n"}},
         1,
         "/Main.lua:3: TypeError: nme.display.BitmapData.copyPixels: argument 1 must be a nme.display.BitmapData or "
         "nil,"
         " got a nme.display.Bitmap\nstack traceback:\n\t/Main.lua:3: in main chunk\n"},
        {"thread_without_slash",
         {{"Main.lua", "Lib.Sys.VM.Thread.create('worker.lua')\n"}, {"worker.lua", ""}},
         1,
         "/Main.lua:1: thread script 'worker.lua' not found: a project path starts with \"/\" (\"/worker.lua\")\n"
         "stack traceback:\n\t/Main.lua:1: in main chunk\n"},
    });
}

// Where Lua's own words leave the slip to be guessed, the report explains them; the hint comes
// right after those words, also when a coroutine's resumer put its position in front.
TEST(ScriptErrors, LuaSlipsAreExplained) {
    const std::string method = "local C = {}\nfunction C:add(k)\n  self.n = self.n + k\nend\n";
    expectCases({
        {"dot_for_colon",
         {{"Main.lua", method + "local c = setmetatable({n = 0}, {__index = C})\nc.add(5)\n"}},
         1,
         "/Main.lua:3: attempt to index local 'self' (a number value): was the function called with '.'? "
         "object:method()"
         " passes the object as self\nstack traceback:\n\t/Main.lua:3: in function 'add'\n\t/Main.lua:6: in main "
         "chunk\n"},
        {"misspelt_lib_table",
         {{"Main.lua", "local x = 1\nlocal s = Lib.Media.Dispaly.Sprite.new()\n"}},
         1,
         "/Main.lua:2: attempt to index field 'Dispaly' (a nil value): nothing is named 'Dispaly' there: a misspelt or "
         "missing"
         " name of a table, Lib's tables too, reads nil\nstack traceback:\n\t/Main.lua:2: in main chunk\n"},
        {"misspelt_static",
         {{"Main.lua", "local t = Lib.Sys.Json.parce('{}')\n"}},
         1,
         "/Main.lua:1: attempt to call field 'parce' (a nil value): nothing is named 'parce' there: a misspelt or "
         "missing"
         " name of a table, Lib's tables too, reads nil\nstack traceback:\n\t/Main.lua:1: in main chunk\n"},
        {"misspelt_global",
         {{"Main.lua", "prnit('x')\n"}},
         1,
         "/Main.lua:1: attempt to call global 'prnit' (a nil value): no function is named 'prnit': check its spelling, "
         "or"
         " define it before this line runs\nstack traceback:\n\t/Main.lua:1: in main chunk\n"},
        // a coroutine resumed from a listener: the resuming line, then the line of the slip
        {"coroutine_in_listener",
         {{"Main.lua",
           "local step = coroutine.wrap(function()\n  local t\n  return t.x\nend)\n"
           "Lib.Media.Display.stage:addEventListener('enterFrame', function()\n  step()\nend)\n"}},
         1,
         "/Main.lua:6: /Main.lua:3: attempt to index local 't' (a nil value)\nstack traceback:\n"
         "\t/Main.lua:6: in function </Main.lua:5>\n"},
        // caught, the message is Lua's own
        {"caught",
         {{"Main.lua", "print(pcall(function() return Lib.Media.Dispaly.x end))\n"}},
         0,
         "[print @/Main.lua]:1: false\t/Main.lua:1: attempt to index field 'Dispaly' (a nil value)\n"},
    });
}

TEST(ScriptErrors, MissingFilesAreNamed) {
    expectCases({
        {"require",
         {{"Main.lua", "print(pcall(require, '/lib/typo.lua'))\nprint(pcall(require, '/lib/empty.lua'))\n"},
          {"lib/empty.lua", ""}},
         0,
         "[print @/Main.lua]:1: false\tmodule '/lib/typo.lua' not found\n[print @/Main.lua]:2: true\ttrue\n"},
        {"require_without_slash",
         {{"Main.lua", "print(pcall(require, 'lib/m.lua'))\n"}, {"lib/m.lua", "return 1\n"}},
         0,
         "[print @/Main.lua]:1: false\tmodule 'lib/m.lua' not found: a project module is named from \"/\" "
         "(\"/lib/m.lua\")\n"},
        {"thread",
         {{"Main.lua", "print(pcall(Lib.Sys.VM.Thread.create, '/missing.lua'))\n"}},
         0,
         "[print @/Main.lua]:1: false\tthread script '/missing.lua' not found\n"},
    });
}

// Headless, a run that reported an uncaught error or could not write its snapshot ends with 1,
// unless the script chose its status.
TEST(ScriptErrors, HeadlessStatusTellsABrokenRun) {
    expectCases({
        {"syntax", {{"Main.lua", "local x = = 1\n"}}, 1, "/Main.lua:1: unexpected symbol near '='\n"},
        {"uncaught",
         {{"Main.lua", "pcall(error, 'x')\nerror('once')\n"}},
         1,
         "/Main.lua:2: once\nstack traceback:\n\t/Main.lua:2: in main chunk\n"},
        {"exit_after_error",
         {{"Main.lua",
           "Lib.Media.Display.stage:addEventListener('enterFrame', function() Lib.Media.System.exit(0) end)\n"
           "Lib.Sys.VM.Thread.create('error(\"in thread\")')\nLib.Sys.sleep(0.2)\n"}},
         0,
         "thread:1: in thread\nstack traceback:\n\tthread:1: in main chunk\n"},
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
        EXPECT_EQ(o.out, std::string("Error : KESTRIN_FRAMES must be a number of frames, not '") + frames + "'\n")
            << frames;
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
    expectCases({{"stage",
                  {{"Main.lua", script}},
                  0,
                  "[print @/Main.lua]:3: 1000\t1000\ttrue\ttrue\n[print @/Main.lua]:5: named\ttrue\ttable\n"}});
}

// A host function as a listener fails as a Lua listener does: out of the main loop it is reported
// and the run ends with 1, out of the teardown it is reported and the teardown goes on (it once
// reached the catch-all at the top, with status 255, or ended the run as an unhandled exception).
TEST(ScriptErrors, HostListenersFailAsLuaListenersDo) {
    const std::string sprite = "local s = Lib.Media.Display.Sprite.new()\n";
    expectCases({
        {"removed_from_stage_at_teardown",
         {{"Main.lua",
           sprite + "Lib.Media.Display.stage:addChild(s)\ns:addEventListener('removedFromStage', Lib.Sys.throw)\n"}},
         0,
         "[Event type=\"removedFromStage\" bubbles=false cancelable=false]\n"},
        {"stage_removed_at_teardown",
         {{"Main.lua", "Lib.Media.Display.stage:addEventListener('removed', Lib.Sys.throw)\n" + sprite +
                           "Lib.Media.Display.stage:addChild(s)\n"}},
         0,
         "[Event type=\"removed\" bubbles=true cancelable=false]\n"},
        {"timer_during_the_run",
         {{"Main.lua",
           "local t = Lib.Media.Utils.Timer.new(10, 1)\nt:addEventListener('timer', Lib.Sys.throw)\nt:start()\n"}},
         1,
         "[TimerEvent type=\"timer\" bubbles=false cancelable=false]\n"},
        // dispatched by the script's own call: the error comes back to it, where a pcall takes it
        {"dispatched_by_the_script",
         {{"Main.lua", sprite + "s:addEventListener('ping', Lib.Sys.throw)\n"
                                "print(pcall(s.dispatchEvent, s, Lib.Media.Events.Event.new('ping')))\n"}},
         0,
         "[print @/Main.lua]:3: false\t[Event type=\"ping\" bubbles=false cancelable=false]\n"},
    });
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
    expectCases(
        {{"doctype",
          {{"assets/config.xml",
            "<?xml version='1.0'?>\n<!DOCTYPE config [\n  <!ENTITY n \"x\">\n]>\n<config startPath='/Main.lua'/>\n"},
           {"Main.lua", "print('read')\n"}},
          0,
          "[print @/Main.lua]:1: read\n"}});
}

}  // namespace
