// Scripts build kit objects through Lib.Media and read them back.
#include <gtest/gtest.h>

#include "api/ApiTestSupport.hpp"
#include "lua/api/media/LuaMedia.hpp"

using apitest::LibVm;
using kestrin::lua::LuaManager;
using kestrin::lua::LuaMedia;
using kestrin::lua::LuaSession;

namespace {

// An expression and the text it must turn into once it is wrapped in tostring.
struct Case {
    const char* expression;
    const char* expected;
};

// Each expression runs as its own chunk inside tostring, so a nil result compares as "nil". Errors
// the VM lists after all cases fail the test.
void expectAll(LibVm& lua, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        rt::Dynamic got = lua.run(std::string("return tostring(") + c.expression + ")");
        EXPECT_EQ(rt::toString(got).str(), c.expected) << c.expression;
    }
    for (const auto& e : lua.errors()) ADD_FAILURE() << e;
}

// The Media table alone under Lib; manager defaults to null, and session may be null as well.
rt::Ref<rt::Anon> libOf(const rt::Ref<LuaSession>& session, const rt::Ref<LuaManager>& manager = nullptr) {
    return rt::makeAnon({{"Media", rt::Dynamic(LuaMedia::getDeclaration(manager, session))}});
}

// A session with the lists the table keeps, as a maker leaves it.
rt::Ref<LuaSession> sessionRecord(const rt::Dynamic& luaExit = nullptr) {
    // sounds and timers start as empty arrays so the tests can read their lengths after scripts
    // run.
    auto session = rt::make<LuaSession>();
    session->luaExit = luaExit;
    session->sounds = rt::makeArray();
    session->timers = rt::makeArray();
    return session;
}

}  // namespace

// Sprite.new(1, 2) drops both arguments, since Sprite takes none. root's width of 38 comes from
// the shape spanning 0 to 10 and the 8-pixel-wide bitmap placed at x 30, which ends at 38.
TEST(MediaScript, BuildsADisplayListAndReadsItBack) {
    LibVm lua(libOf(nullptr));
    lua.run(R"(
        local M = Lib.Media
        root = M.Display.Sprite.new(1, 2)
        shape = M.Display.Shape.new()
        shape.graphics:beginFill(0xff0000, 1)
        shape.graphics:drawRect(0, 0, 10, 20)
        shape.graphics:endFill()
        root:addChild(shape)
        data = M.Display.BitmapData.new(8, 4)
        bitmap = M.Display.Bitmap.new(data)
        root:addChild(bitmap)
        bitmap.x = 30
        field = M.Text.TextField.new()
        field.text = 'hello'
    )");
    expectAll(lua, {
                       {"root.numChildren", "2"},
                       {"field.text", "hello"},
                       {"shape.width", "10"},
                       {"shape.height", "20"},
                       {"root.width", "38"},
                       {"data.width .. 'x' .. data.height", "8x4"},
                       {"data.transparent", "true"},
                       {"bitmap.bitmapData == data", "true"},
                       {"Lib.Media.Display.Bitmap.new(42).bitmapData", "nil"},
                       {"Lib.Media.Display.BitmapData.new().width", "0"},
                       {"Lib.Media.Display.GraphicsPath.new().winding", "evenOdd"},
                       {"Lib.Media.Display.GraphicsPath.new(nil, nil, 'nonZero').winding", "nonZero"},
                       {"Lib.Media.Display.GraphicsSolidFill.new(255, 0).alpha", "0"},
                       {"Lib.Media.Display.GraphicsSolidFill.new().alpha", "1"},
                       {"Lib.Media.Display.stage", "nil"},
                   });
}

// Matrix.new() gives a 1, b 0 and d 1, which concatenate to "101", and Point.new(3) leaves y at 0,
// so x + y is 3. A bubbles argument of 2 is true and one of 0.5 is false, by the nonzero integer
// test. StageVideoEvent has no constructor yet still carries its constants.
TEST(MediaScript, EventsGeometryFiltersAndTextTakeTheirDefaults) {
    LibVm lua(libOf(nullptr));
    expectAll(
        lua,
        {
            {"Lib.Media.Events.MouseEvent.new('click').bubbles", "true"},
            {"Lib.Media.Events.MouseEvent.new('click').cancelable", "false"},
            {"Lib.Media.Events.KeyboardEvent.new('keyDown').bubbles", "false"},
            {"Lib.Media.Events.IOErrorEvent.new('ioError').bubbles", "true"},
            {"Lib.Media.Events.IOErrorEvent.new('ioError').text", ""},
            {"Lib.Media.Events.Event.new('x', 2).bubbles", "true"},
            {"Lib.Media.Events.Event.new('x', 0.5).bubbles", "false"},
            {"Lib.Media.Events.StageVideoEvent.new", "nil"},
            {"Lib.Media.Events.StageVideoEvent.RENDER_STATE", "renderState"},
            {"Lib.Media.Geom.Matrix.new().a .. Lib.Media.Geom.Matrix.new().b .. Lib.Media.Geom.Matrix.new().d", "101"},
            {"Lib.Media.Geom.Point.new(3).x + Lib.Media.Geom.Point.new(3).y", "3"},
            {"Lib.Media.Filters.BlurFilter.new(nil, 8).blurX", "4"},
            {"Lib.Media.Filters.BlurFilter.new(nil, 8).blurY", "8"},
            {"Lib.Media.Filters.BlurFilter.new().quality", "1"},
            {"Lib.Media.Text.TextFormat.new('_sans', 12).font", "_sans"},
            {"Lib.Media.Text.TextFormat.new('_sans', 12).size", "12"},
            {"Lib.Media.Text.TextFormat.new('_sans', 12).color", "nil"},
            {"Lib.Media.Text.Font.new().fontName", ""},
            {"Lib.Media.Utils.ByteArray.new(4).length", "4"},
            {"Lib.Media.Net.URLRequest.new('http://x/').url", "http://x/"},
            {"Lib.Media.UI.Keyboard.NUMPAD_ENTER", "108"},
            {"Lib.Media.Display3D.Context3DClearMask.ALL", "17664"},
            {"Lib.Media.Text.TextFormatAlign.CENTER", "center"},
            {"Lib.Media.Display.BlendMode._ ~= nil and Lib.Media.Display.SpreadMethod ~= nil", "true"},
        });
}

// The script builds the event from the text 'click' and listens with the CLICK constant, so one
// call of the listener shows the constant is that same type.
TEST(MediaScript, EventTypeConstantsAreTheTypesTheKitDispatches) {
    LibVm lua(libOf(nullptr));
    expectAll(lua, {{R"((function()
        local M, seen = Lib.Media, 0
        local s = M.Display.Sprite.new()
        s:addEventListener(M.Events.MouseEvent.CLICK, function(e) seen = seen + 1 end)
        s:dispatchEvent(M.Events.MouseEvent.new('click'))
        return seen
    end)())",
                     "1"}});
}

// exit(3) reaches the exit function as 3 and false, while restart(5) reaches it as 0 and true, so
// its argument is not passed on.
TEST(MediaScript, ExitAndRestartCallTheSessionsExitFunction) {
    std::vector<std::string> calls;
    auto exit = rt::makeFunction(2, [&calls](rt::Args a) {
        calls.push_back(rt::toString(rt::arg(a, 0)).str() + "/" + rt::toString(rt::arg(a, 1)).str());
        return rt::Dynamic();
    });
    auto session = sessionRecord(rt::Dynamic(exit));
    LibVm lua(libOf(session));
    expectAll(lua, {{"Lib.Media.System.exit(3)", "nil"}, {"Lib.Media.System.restart(5)", "nil"}});
    EXPECT_EQ(calls, (std::vector<std::string>{"3/false", "0/true"}));

    // With no exit function, and with no session at all, exit, restart and gc still return nil and
    // leave no error behind.
    LibVm withoutExit(libOf(sessionRecord()));
    expectAll(withoutExit, {{"Lib.Media.System.exit(3)", "nil"}, {"Lib.Media.System.restart()", "nil"}});
    LibVm noSession(libOf(nullptr));
    expectAll(noSession, {{"Lib.Media.System.exit(3)", "nil"}, {"Lib.Media.System.gc()", "nil"}});
}

// A sound is listed as soon as it is created, while a timer is listed only while it runs. A second
// start adds no second entry, stop removes it, and starting again lists it again.
TEST(MediaScript, SoundsAndRunningTimersAreListedInTheSession) {
    auto session = sessionRecord();
    LibVm lua(libOf(session));
    lua.run("Lib.Media.Audio.Sound.new() Lib.Media.Audio.Sound.new()");
    EXPECT_EQ(session->sounds->length(), 2u);

    lua.run("timer = Lib.Media.Utils.Timer.new(1000, 0)");
    EXPECT_EQ(session->timers->length(), 0u);
    lua.run("timer:start() timer:start()");
    EXPECT_EQ(session->timers->length(), 1u);
    lua.run("timer:stop()");
    EXPECT_EQ(session->timers->length(), 0u);
    lua.run("timer:start()");
    EXPECT_EQ(session->timers->length(), 1u);
    lua.run("timer:stop()");
    // A negative delay fails with a message that mentions it.
    EXPECT_NE(apitest::failureOf(lua, "Lib.Media.Utils.Timer.new(-1)").find("negative"), std::string::npos);
    for (const auto& e : lua.errors()) ADD_FAILURE() << e;
}

// A URLLoader built with a URLRequest for a local path already has its data when the constructor
// returns; a number in place of the request leaves data nil.
TEST(MediaScript, ALoaderGivenARequestLoadsALocalFileAtOnce) {
    const std::string path = testing::TempDir() + "media_loader.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("loaded text", f);
    std::fclose(f);
    LibVm lua(libOf(nullptr));
    expectAll(lua, {
                       {("Lib.Media.Net.URLLoader.new(Lib.Media.Net.URLRequest.new('" + path + "')).data").c_str(),
                        "loaded text"},
                       {"Lib.Media.Net.URLLoader.new(42).data", "nil"},
                   });
    std::remove(path.c_str());
}
