// Uses of host objects that once corrupted memory or ended the player, run by the player itself:
// objects used from threads that do not own them, fields written with what their code cannot
// use, numbers beyond their parameter's range, and indexes and coordinates far outside. Each
// attempt fails with its error, or does its bounded work, and the script goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "PlayerRun.hpp"

namespace {

using namespace player_test;

// Plays a bundle of `files`, whose Main.lua prints "alive" at its end and exits.
Outcome playScript(const std::string& name, std::map<std::string, std::string> files) {
    files["Main.lua"] += "print('alive')\nLib.Media.System.exit(0)\n";
    fs::path bundle = scriptBundle(name, files);
    Outcome o = play(kPlayer, bundle, "KESTRIN_HEADLESS=1 KESTRIN_VIRTUAL_CLOCK=1 KESTRIN_FRAMES=20");
    fs::remove_all(bundle);
    return o;
}

void expectLines(const Outcome& o, const std::vector<std::string>& expected) {
    EXPECT_NE(o.status, -1) << "ended by a signal: " << o.out << o.err;
    for (const std::string& line : expected) EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;
    EXPECT_NE(o.out.find("alive"), std::string::npos) << o.out << o.err;
}

TEST(HostileUse, ThreadsUseOnlyWhatTheirThreadMayUse) {
    // A sprite on the stage and a list of the main thread, sent to a script thread and changed
    // there while the main thread draws; a function of the main script run on a thread of its
    // own that moves the sprite; a list the script thread made, sent back to the main thread.
    const char* main = R"(
local Thread = Lib.Sys.VM.Thread
local s = Lib.Media.Display.Sprite.new()
s.graphics:beginFill(0xff0000) s.graphics:drawRect(0, 0, 10, 10)
Lib.Media.Display.stage:addChild(s)
local l = Lib.Sys.List.new() l:add(1)
Thread.create("/t.lua"):sendMessage({sprite = s, list = l, replyTo = Thread._.current()})
for i = 1, 4 do print("thread says", Thread._.readMessage(true)) end
local theirs = Thread._.readMessage(true)
print("their list", pcall(function() return theirs:toString() end))
print("passed on", pcall(Lib.Str.string, theirs))
local done = false
Thread._.create(function()
  print("moved there", pcall(function() s.x = 7 end))
  print("stage there", pcall(function() return Lib.Media.Display.stage.numChildren end))
  done = true
end)
while not done do Lib.Sys.sleep(0.01) end
print("kept", s.x, s.numChildren, l:toString())
)";
    const char* thread = R"(
local job = Lib.Sys.VM.Thread._.readMessage(true)
local reply = job.replyTo
reply:sendMessage(select(2, pcall(function() job.sprite.x = 5 end)))
reply:sendMessage(select(2, pcall(function() job.sprite:addChild(job.sprite) end)))
reply:sendMessage(select(2, pcall(function() job.list:add(2) end)))
local mine = Lib.Sys.List.new() mine:add(3)
reply:sendMessage(mine:toString())
reply:sendMessage(mine)
)";
    Outcome o = playScript("thread_use", {{"Main.lua", main}, {"t.lua", thread}});
    expectLines(
        o,
        {
            "thread says\t/t.lua:4: nme.display.Sprite.x: a nme.display.Sprite is used on the main thread only",
            "thread says\t/t.lua:5: nme.display.Sprite.addChild: a nme.display.Sprite is used on the main thread only",
            "thread says\t/t.lua:6: List.add: this List belongs to another thread",
            "thread says\t{3}",
            "their list\tfalse\tList.toString: this List belongs to another thread",
            "passed on\tfalse\tList: this List belongs to another thread",
            "moved there\tfalse\t/Main.lua:14: nme.display.Sprite.x: a nme.display.Sprite is used on the main thread "
            "only",
            "stage there\tfalse",
            "kept\t0\t0\t{1}",
        });
}

TEST(HostileUse, StreamsPlanesAndLoadersStayOnTheMainThread) {
    // The main loop polls every stream and loader and draws every plane each frame: a stream
    // played or a loader's callback called from a script thread raced with it.
    const char* main = R"(
local Thread = Lib.Sys.VM.Thread
local connection = Lib.Media.Net.NetConnection.new()
connection:connect(nil)
local stream = Lib.Media.Net.NetStream.new(connection)
local plane = Lib.Media.Display.stage.stageVideos[1]
local loader = Lib.Media.Net.URLLoader.new()
Thread.create("/t.lua"):sendMessage({stream = stream, plane = plane, loader = loader, replyTo = Thread._.current()})
for i = 1, 3 do print("thread says", Thread._.readMessage(true)) end
stream:close()
)";
    const char* thread = R"(
local job = Lib.Sys.VM.Thread._.readMessage(true)
job.replyTo:sendMessage(select(2, pcall(function() job.stream:play("clip.mp4") end)))
job.replyTo:sendMessage(select(2, pcall(function() return job.plane.depth end)))
job.replyTo:sendMessage(select(2, pcall(function() job.loader:nmeDataComplete() end)))
)";
    Outcome o = playScript("video_threads", {{"Main.lua", main}, {"t.lua", thread}});
    expectLines(
        o, {
               "thread says\t/t.lua:3: nme.net.NetStream.play: a nme.net.NetStream is used on the main thread only",
               "thread says\t/t.lua:4: nme.media.StageVideo.depth: a nme.media.StageVideo is used on the main "
               "thread only",
               "thread says\t/t.lua:5: nme.net.URLLoader.nmeDataComplete: a nme.net.URLLoader is used on the main "
               "thread only",
           });
}

TEST(HostileUse, AStreamFreedWhileAnotherOpensIsFreedOnce) {
    // A stream freed while the list of open streams held another looked itself up in that list
    // and so made a reference to itself as it was being freed, and freed itself again.
    const char* main = R"(
local c = Lib.Media.Net.NetConnection.new()
c:connect(nil)
local opening = Lib.Media.Net.NetStream.new(c)
opening:play("/etc/hostname")
for i = 1, 3 do
  local freed = Lib.Media.Net.NetStream.new(c)
  freed = nil
  collectgarbage() collectgarbage()
end
)";
    expectLines(playScript("stream_freed", {{"Main.lua", main}}), {});
}

TEST(HostileUse, ByteArraysAndXmlBelongToTheirFirstUser) {
    // A byte array grows by moving its buffer (its own, or one it wraps) and an XML node changes
    // its child list in place: none has a lock, so each belongs to the thread that used it first,
    // both ways.
    const char* main = R"(
local Thread = Lib.Sys.VM.Thread
local function make()
  local b = Lib.Media.Utils.ByteArray.new() b:writeByte(1)
  local x = Lib.Sys.Xml.parse("<a/>")
  x:firstElement():addChild(Lib.Sys.Xml.createElement("b"))
  local raw = Lib.Sys.IO.Bytes.alloc(4)
  local wrapped = Lib.Media.Utils.ByteArray.fromBytes(raw) wrapped:writeByte(7) raw:get(0)
  return {bytes = b, xml = x, raw = raw}
end
local mine = make()
Thread.create("/t.lua"):sendMessage({mine = mine, make = make, replyTo = Thread._.current()})
for i = 1, 3 do print("thread says", Thread._.readMessage(true)) end
local theirs = Thread._.readMessage(true)
print("their bytes", pcall(function() theirs.bytes:writeByte(2) end))
print("their xml", pcall(function() return theirs.xml:toString() end))
print("kept", mine.bytes.length, mine.xml:toString())
)";
    const char* thread = R"(
local job = Lib.Sys.VM.Thread._.readMessage(true)
local reply = job.replyTo
reply:sendMessage(select(2, pcall(function() job.mine.bytes:writeByte(2) end)))
reply:sendMessage(select(2, pcall(function() job.mine.xml:addChild(Lib.Sys.Xml.createElement("c")) end)))
reply:sendMessage(select(2, pcall(function() return job.mine.raw:get(0) end)))
local own = {bytes = Lib.Media.Utils.ByteArray.new(), xml = Lib.Sys.Xml.parse("<z/>")}
own.bytes:writeByte(3) own.xml:toString()
reply:sendMessage(own)
)";
    Outcome o = playScript("bytes_xml_threads", {{"Main.lua", main}, {"t.lua", thread}});
    expectLines(o, {
                       "thread says\t/t.lua:4: nme.utils.ByteArray.writeByte: this nme.utils.ByteArray belongs to "
                       "another thread",
                       "thread says\t/t.lua:5: Xml.addChild: this Xml belongs to another thread",
                       "thread says\tBytes.get: this Bytes belongs to another thread",
                       "their bytes\tfalse\t/Main.lua:15: nme.utils.ByteArray.writeByte: this nme.utils.ByteArray "
                       "belongs to another thread",
                       "their xml\tfalse\tXml.toString: this Xml belongs to another thread",
                       "kept\t1\t<a><b/></a>",
                   });
}

TEST(HostileUse, ObjectsOfPlainFieldsBelongToTheirFirstUser) {
    // One object of each family with plain fields and no lock, written by the main script and a
    // script thread at once: two writes of one text field freed its old text twice. The thread's
    // first write fails and the main script's writes all land; the thread's own objects work.
    // The XML case hands the thread a sibling of a node the main script uses: one child list.
    const char* main = R"(
local Thread = Lib.Sys.VM.Thread
local M, A, X = Lib.Media, Lib.Away3D, Lib.Sys.Xml
local tree = X.parse("<r><a/><b/></r>"):firstElement()
local a, b = tree:firstElement(), tree:elementsNamed("b"):next()
local objects = {
  event = M.Events.Event.new("e"),
  request = M.Net.URLRequest.new("http://a/"),
  point = M.Geom.Point.new(1, 2),
  object3d = A.Containers.ObjectContainer3D.new(),
  xml = b,
}
local writes = {
  event = function(o, v) o.type = v end,
  request = function(o, v) o.url = v end,
  point = function(o, v) o.x = #v end,
  object3d = function(o, v) o.name = v end,
  xml = function(o, v) a:set("k", v) tree:addChild(a) end,
}
local reads = {
  event = function(o) return o.type end,
  request = function(o) return o.url end,
  point = function(o) return o.x end,
  object3d = function(o) return o.name end,
  xml = function(o) return a:get("k") .. " " .. tree:toString():sub(1, 12) end,
}
local names = {"event", "request", "point", "object3d", "xml"}
for _, name in ipairs(names) do writes[name](objects[name], "first") end
Thread.create("/t.lua"):sendMessage({objects = objects, names = names, replyTo = Thread._.current()})
for i = 1, 20000 do
  for _, name in ipairs(names) do writes[name](objects[name], "main " .. i) end
end
for _ in ipairs(names) do print("thread says", Thread._.readMessage(true)) end
for _, name in ipairs(names) do print("kept", name, reads[name](objects[name])) end
print("theirs", Thread._.readMessage(true))
)";
    const char* thread = R"(
local X = Lib.Sys.Xml
local job = Lib.Sys.VM.Thread._.readMessage(true)
local writes = {
  event = function(o, v) o.type = v end,
  request = function(o, v) o.url = v end,
  point = function(o, v) o.x = #v end,
  object3d = function(o, v) o.name = v end,
  xml = function(o, v) X.createElement("z"):addChild(o) end,
}
for _, name in ipairs(job.names) do
  local o = job.objects[name]
  local ok, err = pcall(function() for i = 1, 20000 do writes[name](o, "thread " .. i) end end)
  job.replyTo:sendMessage(name .. ": " .. tostring(err))
end
local M = Lib.Media
local e, r = M.Events.Event.new("mine"), M.Net.URLRequest.new("http://mine/")
local z = X.parse("<z><y/></z>")
z:firstElement():addChild(X.createElement("w"))
e.type = e.type .. "!" r.url = r.url .. "x"
job.replyTo:sendMessage(e.type .. " " .. r.url .. " " .. z:toString())
)";
    Outcome o = playScript("plain_fields_threads", {{"Main.lua", main}, {"t.lua", thread}});
    expectLines(o, {
                       "thread says\tevent: /t.lua:5: nme.events.Event.type: this nme.events.Event belongs to "
                       "another thread",
                       "thread says\trequest: /t.lua:6: nme.net.URLRequest.url: this nme.net.URLRequest belongs "
                       "to another thread",
                       "thread says\tpoint: /t.lua:7: nme.geom.Point.x: this nme.geom.Point belongs to another "
                       "thread",
                       "thread says\tobject3d: /t.lua:8: away3d.containers.ObjectContainer3D.name: this "
                       "away3d.containers.ObjectContainer3D belongs to another thread",
                       "thread says\txml: /t.lua:9: Xml: this Xml belongs to another thread",
                       "kept\tevent\tmain 20000",
                       "kept\trequest\tmain 20000",
                       "kept\tpoint\t10",
                       "kept\tobject3d\tmain 20000",
                       "kept\txml\tmain 20000 <r><b/><a k=",
                       "theirs\tmine! http://mine/x <z><y/><w/></z>",
                   });
}

TEST(HostileUse, HandlesOfSharedObjectsWrittenByNameStayWhole) {
    // A script thread uses a shared SQLite connection, result set and BLOB while the main script
    // rewrites the module handle each one holds, in turn with a text and the real handle back:
    // a copy made as the old value was released used freed memory. Every use either works or
    // fails with the module's error, and each object works again once its handle is back.
    const fs::path dir = fs::temp_directory_path() / ("kestrin_shared_handles_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string main = R"lua(
local Thread = Lib.Sys.VM.Thread
local db = Lib.SQLight.Connection.new([[)lua" +
                             (dir / "db.sqlite").string() + R"lua(]])
db:request("CREATE TABLE t (x INTEGER, v BLOB)")
db:request("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) " ..
           "INSERT INTO t SELECT i, zeroblob(8) FROM n")
local objects = {connection = db, results = db:request("SELECT x FROM t"), blob = db:blobOpen("t", "v", 1)}
local fields = {connection = {"c"}, results = {"r"}, blob = {"b", "c"}}
local names = {"connection", "results", "blob"}
local worker = Thread.create("/t.lua")
worker:sendMessage({objects = objects, names = names, replyTo = Thread._.current()})
for _, name in ipairs(names) do
  local o = objects[name]
  print("thread", Thread._.readMessage(true))
  for _, field in ipairs(fields[name]) do
    local saved = o[field]
    for i = 1, 20000 do
      if i % 2 == 0 then o[field] = saved else o[field] = "not a handle " .. i end
    end
    o[field] = saved
  end
  worker:sendMessage("stop")
  print("thread says", Thread._.readMessage(true))
end
db:close()
)lua";
    const char* thread = R"lua(
local Thread = Lib.Sys.VM.Thread
local job = Thread._.readMessage(true)
local uses = {
  connection = function(o) local h = o.c return o:request("SELECT count(*) AS n FROM t"):next().n end,
  results = function(o) o:next() local h = o.r return o.nfields end,
  blob = function(o) local h = o.b o:read(Lib.Sys.IO.Bytes.alloc(8), 0, 8, 0) return o:size() end,
}
for _, name in ipairs(job.names) do
  local o = job.objects[name]
  job.replyTo:sendMessage("using " .. name)
  repeat pcall(uses[name], o) until Thread._.readMessage(false)
  job.replyTo:sendMessage(name .. " " .. tostring(uses[name](o)))
end
)lua";
    Outcome o = playScript("shared_handles", {{"Main.lua", main}, {"t.lua", thread}});
    fs::remove_all(dir);
    expectLines(o, {
                       "thread\tusing connection",
                       "thread says\tconnection 2000",
                       "thread says\tresults 1",
                       "thread says\tblob 8",
                   });
}

TEST(HostileUse, AThreadsTimerTicksOnTheMainThreadAndStillWorks) {
    // A timer is shared by design: a script thread's timer ticks in the main loop, so its
    // listeners run on the main thread and reach the timer and their event there.
    const char* main = R"(
local Thread = Lib.Sys.VM.Thread
Thread.create("/t.lua"):sendMessage(Thread._.current())
print("thread's timer", Thread._.readMessage(true))  -- started: the ticks come in the frames
Lib.Media.Display.stage:addEventListener("enterFrame", function()
  local said = Thread._.readMessage(false)
  if said then print("thread's timer", said) end
  if said == "stopped" then print("alive") Lib.Media.System.exit(0) end
end)
)";
    const char* thread = R"(
local main = Lib.Sys.VM.Thread._.readMessage(true)
local t = Lib.Media.Utils.Timer.new(1, 3)
t:addEventListener("timer", function(e)
  main:sendMessage("tick " .. t.currentCount .. " " .. e.type .. " " .. tostring(e.target == t))
end)
t:addEventListener("timerComplete", function() t:stop() main:sendMessage("stopped") end)
t:start()
main:sendMessage("started")
)";
    fs::path bundle = scriptBundle("thread_timer", {{"Main.lua", main}, {"t.lua", thread}});
    Outcome o = play(kPlayer, bundle, "KESTRIN_HEADLESS=1 KESTRIN_VIRTUAL_CLOCK=1 KESTRIN_FRAMES=400");
    fs::remove_all(bundle);
    expectLines(o,
                {"thread's timer\ttick 1 timer true", "thread's timer\ttick 3 timer true", "thread's timer\tstopped"});
}

TEST(HostileUse, AnExchangeBlockingAThreadIsCancelledFromAnother) {
    // An exchange blocks the thread that owns the client; cancel is the one member made for
    // another thread, and it claims nothing. The peer accepts no connection and never answers.
    const char* main = R"(
local Thread, Net = Lib.Sys.VM.Thread, Lib.Sys.Net
local server = Net.Socket.new()
server:bind(Net.Host.new("127.0.0.1"), 0)
server:listen(1)
Thread.create("/t.lua"):sendMessage({port = server:host().port, replyTo = Thread._.current()})
local http = Thread._.readMessage(true)
local said
repeat
  http:cancel()
  Lib.Sys.sleep(0.02)
  said = Thread._.readMessage(false)
until said
print("thread says", said)
print(pcall(function() http:setParameter("a", "b") end))
server:close()
)";
    const char* thread = R"(
local job = Lib.Sys.VM.Thread._.readMessage(true)
local http = Lib.Sys.Net.Http.new("http://127.0.0.1:" .. job.port .. "/")
local failed = false
http.onError = function() failed = true end
http.cnxTimeout = 20
job.replyTo:sendMessage(http)
http:request(false)
job.replyTo:sendMessage("cut off: " .. tostring(failed))
)";
    expectLines(
        playScript("http_cancel", {{"Main.lua", main}, {"t.lua", thread}}),
        {"thread says\tcut off: true", "false\t/Main.lua:15: Http.setParameter: this Http belongs to another thread"});
}

TEST(HostileUse, StaticTextsWrittenFromSeveralThreadsStayWhole) {
    // Two script threads and the main script write and read one static text at once: each read
    // copies a whole value while the others replace it.
    const char* writer = R"(
local E = Lib.Sys.Net.Http._
for i = 1, 200000 do E.PROXY = "value " .. (i % 100) local x = E.PROXY end
Lib.Sys.VM.Thread._.readMessage(true):sendMessage("done")
)";
    const char* main = R"(
local Thread = Lib.Sys.VM.Thread
local a, b = Thread.create("/w.lua"), Thread.create("/w.lua")
a:sendMessage(Thread._.current()) b:sendMessage(Thread._.current())
local E = Lib.Sys.Net.Http._
for i = 1, 200000 do E.PROXY = "main " .. i local x = E.PROXY end
print(Thread._.readMessage(true), Thread._.readMessage(true))
E.PROXY = nil
)";
    Outcome o = playScript("static_writes", {{"Main.lua", main}, {"w.lua", writer}});
    expectLines(o, {"done\tdone"});
}

TEST(HostileUse, FieldsRefuseWhatTheirCodeCannotUse) {
    // Each write is refused with a TypeError naming the class, the field and the value, and
    // what the code does next still finds the field as it was.
    const char* main = R"(
local svg = Lib.SVG.new('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">'
  .. '<g id="g"><rect id="r" width="10" height="10" fill="red"/></g></svg>', "")
local d = svg.data
local R = Lib.SVG.Renderer.new(d)
R:renderBitmap()
local doc = d.mDocument
local rect = doc:getElementById("r")
local fm = d.mFocusManager
local cases = {
  {"mDOMChanged", function() d.mDOMChanged = nil end, function() rect:setAttribute("x", 5) end},
  {"mAttrReader", function() d.mAttrReader = nil end, function() d:reSize(40, 40) end},
  {"mImagesNeedToLoad", function() d.mImagesNeedToLoad = nil end, function() d:reloadChangedDOMElements() end},
  {"mWindow", function() d.mWindow = nil end, function() d:reSize(50, 50) end},
  {"mSvg", function() R.mSvg = nil end, function() R:renderBitmap() end},
  {"mDOMTabList", function() fm.mDOMTabList = nil end, function() fm:nextFocus() end},
  {"mFocusSprite", function() fm.mFocusSprite = nil end, function() fm:clearFocus() end},
  {"children nil", function() doc:getElementById("g").children = nil end, function() d:reSize(60, 60) end},
  {"children 5", function() doc:getElementById("g").children = 5 end, function() d:reSize(60, 60) end},
  {"matrixTransform", function() rect.element.matrixTransform = nil end, function() R:renderBitmap() end},
  {"mFocusSprite text", function() fm.mFocusSprite = "x" end, function() fm:clearFocus() end},
}
for _, c in ipairs(cases) do
  local wrote, refusal = pcall(c[2])
  print(c[1], wrote, refusal, pcall(c[3]))
end
)";
    Outcome o = playScript("field_writes", {{"Main.lua", main}});
    expectLines(o, {
                       "mDOMChanged\tfalse\t/Main.lua:11: TypeError: format.svg.SVGData.mDOMChanged: the value must be "
                       "an Array, got nil\ttrue",
                       "mAttrReader\tfalse\t/Main.lua:12: TypeError: format.svg.SVGData.mAttrReader: the value must be "
                       "a format.svg.AttributeReader, got nil\ttrue",
                       "mImagesNeedToLoad\tfalse\t/Main.lua:13: TypeError: format.svg.SVGData.mImagesNeedToLoad: the "
                       "value must be an Array, got nil\ttrue",
                       "mWindow\tfalse\t/Main.lua:14: TypeError: format.svg.SVGData.mWindow: the value must be a ",
                       "mSvg\tfalse\t/Main.lua:15: TypeError: format.svg.SVGRenderer.mSvg: the value must be a "
                       "format.svg.SVGData, got nil\ttrue",
                       "mDOMTabList\tfalse\t/Main.lua:16: TypeError: format.svg.FocusManager.mDOMTabList: the value "
                       "must be an Array, got nil\ttrue",
                       "mFocusSprite\tfalse\t/Main.lua:17: TypeError: format.svg.FocusManager.mFocusSprite: the value "
                       "must be a nme.display.Sprite, got nil\ttrue",
                       "children nil\tfalse\t/Main.lua:18: TypeError: format.svg.DOMElement.children: the value must "
                       "be an Array, got nil\ttrue",
                       "children 5\tfalse\t/Main.lua:19: TypeError: format.svg.DOMElement.children: the value must be "
                       "an Array, got a number (5)\ttrue",
                       "matrixTransform\tfalse\t/Main.lua:20: TypeError: ",
                       "mFocusSprite text\tfalse\t/Main.lua:21: TypeError: format.svg.FocusManager.mFocusSprite: the "
                       "value must be a nme.display.Sprite, got a string (\"x\")\ttrue",
                   });
}

TEST(HostileUse, NumbersIndexesAndSizesStayInRange) {
    // Integers beyond 32 bits are refused by the value, not wrapped; indexes past a list's end,
    // rectangles and points near the ends of the integers, and huge blurs and counts do their
    // bounded work or fail with their error.
    const char* main = R"(
local D, G, F = Lib.Media.Display, Lib.Media.Geom, Lib.Media.Filters
local function bitmap() local b = D.BitmapData.new(8, 8, true, 0xff00ff00) return b end
local far, huge = 2^31 - 1, 2^31
local cases = {
  {"alloc", function() return Lib.Sys.IO.Bytes.alloc(1e10) end},
  {"colour beyond 32 bits", function() bitmap():setPixel32(0, 0, 2^40) end},
  {"bitmap size", function() return D.BitmapData.new(2^31, 2^31) end},
  {"lpad", function() return Lib.Str.lpad("a", "b", 2^31) end},
  {"lpad small", function() return Lib.Str.lpad("a", "b", 3) end},
  {"negative colour", function() local b = bitmap() b:setPixel32(0, 0, -1) return string.format("%x", b:getPixel32(0, 0)) end},
  {"tab list", function()
    local svg = Lib.SVG.new('<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>', "")
    svg.data.mFocusManager:removeFromTabList(0) end},
  {"copyPixels", function() local b = bitmap() b:copyPixels(bitmap(), G.Rectangle.new(-huge, -huge, huge, huge), G.Point.new(far, far))
    return string.format("%x", b:getPixel32(0, 0)) end},
  {"copyPixels alpha", function() local b = bitmap() b:copyPixels(bitmap(), G.Rectangle.new(0, 0, 8, 8), G.Point.new(0, 0), bitmap(), G.Point.new(far, far), true)
    return string.format("%x", b:getPixel32(0, 0)) end},
  {"threshold", function() return bitmap():threshold(bitmap(), G.Rectangle.new(-far, -far, far, far), G.Point.new(far, -far), "==", 0) end},
  {"merge", function() local b = bitmap() b:merge(bitmap(), G.Rectangle.new(far, far, far, far), G.Point.new(-far, -far), 1, 1, 1, 1) return b.width end},
  {"hitTest", function() return bitmap():hitTest(G.Point.new(-far, -far), 0, G.Rectangle.new(-huge, -huge, 2^40, 2^40)) end},
  {"pixelDissolve", function() local b = bitmap()
    return b:pixelDissolve(bitmap(), G.Rectangle.new(-1e9, -1e9, 2e9, 2e9), G.Point.new(far, far), 0, far, 0) end},
  {"timer count", function() local t = Lib.Media.Utils.Timer.new(1000, 0) t.currentCount = far t:timer_onTimer()
    return t.currentCount end},
  {"readUTFBytes", function() return #Lib.Media.Utils.ByteArray.new():readUTFBytes(0) end},
  {"blur bounds", function()
    local b = bitmap()
    local r = b:generateFilterRect(b.rect, F.BlurFilter.new(1e9, 1e9, 15))
    return r:equals(b:generateFilterRect(b.rect, F.BlurFilter.new(255, 255, 15))) and r.width < 4000 end},
  {"glow bounds", function()
    local b = bitmap()
    return b:generateFilterRect(b.rect, F.GlowFilter.new(0, 1, 1e9, 1e9, 2, 15)).width < 4000 end},
  {"hover steps", function()
    local A = Lib.Away3D
    local cam = A.Cameras.Camera3D.new()
    local h = A.Controllers.HoverController.new(cam, nil, 0, 0, 100, -90, 90)
    h.steps = far
    h.panAngle = 90
    h:update()
    return h.currentPanAngle > 0 and h.currentPanAngle < 90 end},
}
for _, c in ipairs(cases) do print(c[1], pcall(c[2])) end
)";
    Outcome o = playScript("numbers_in_range", {{"Main.lua", main}});
    expectLines(
        o, {
               "alloc\tfalse\tTypeError: Bytes.alloc: argument 1 must be an integer from -2147483648 to 2147483647, "
               "got a number (10000000000)",
               "colour beyond 32 bits\tfalse\t/Main.lua:7: TypeError: nme.display.BitmapData.setPixel32: argument 3 "
               "must be an integer from -2147483648 to 4294967295, got a number (1099511627776)",
               "bitmap size\tfalse\tTypeError: Display.BitmapData: argument 1 must be an integer from -2147483648 to "
               "2147483647, got a number (2147483648)",
               "lpad\tfalse\tTypeError: StringTools.lpad: argument 3 must be an integer from -2147483648 to "
               "2147483647, got a number (2147483648)",
               "lpad small\ttrue\tbba",
               "negative colour\ttrue\tffffffff",
               "tab list\tfalse\t/Main.lua:14: FocusManager.removeFromTabList: index 0 is out of range (0 entries)",
               "copyPixels\ttrue\tff00ff00",
               "copyPixels alpha\ttrue\tff00ff00",
               "threshold\ttrue\t0",
               "merge\ttrue\t8",
               "hitTest\ttrue\ttrue",
               "pixelDissolve\ttrue\t0",
               "timer count\ttrue\t2147483647",
               "readUTFBytes\ttrue\t0",
               "blur bounds\ttrue\ttrue",
               "glow bounds\ttrue\ttrue",
               "hover steps\ttrue\ttrue",
           });
}

}  // namespace
