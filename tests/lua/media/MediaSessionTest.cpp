// Lib.Media inside real sessions of the manager: the table comes through the session's globals,
// and what it records in the session and the manager ends with the session.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "kit/display/Sprite.hpp"
#include "kit/text/Font.hpp"
#include "kit/text/FontRegistry.hpp"
#include "kit/utils/ByteArray.hpp"
#include "kit/utils/Timer.hpp"
#include "lua/LuaManager.hpp"
#include "lua/LuaTestSupport.hpp"
#include "lua/api/media/LuaMedia.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/LazyRecord.hpp"

using kestrin::lua::LuaManager;
using kestrin::lua::LuaMedia;
using kestrin::lua::LuaSession;
using kestrin::lua::RegisteredFont;

namespace {

// Collects what a session logs.
struct Log {
    // Guards lines, which the logging function appends to.
    std::mutex lock;
    std::vector<std::string> lines;
    // A two-argument function for makeLuaInstance that records its first argument as text.
    rt::Dynamic function() {
        return rt::Dynamic(rt::makeFunction(2, [this](rt::Args a) {
            std::lock_guard<std::mutex> g(lock);
            lines.push_back(rt::toString(rt::arg(a, 0)).str());
            return rt::Dynamic();
        }));
    }
};

// Each test gets its own manager, and TearDown fails the test for every line a session logged, so
// the sessions here must log nothing.
struct Sessions : testing::Test {
    rt::Ref<LuaManager> manager = rt::make<LuaManager>();
    Log log;
    // Sessions are made under the name "test" with the Log's function and an empty table. With
    // supportStage true, Lib.Media.Display.stage is the manager's current stage; with it false, it
    // is nil.
    rt::Ref<LuaSession> make(bool supportStage = false, const rt::Dynamic& luaExit = nullptr) {
        auto s = manager->makeLuaInstance(LuaManager::luaSessions(), "test", supportStage, nullptr, log.function(),
                                          luaExit, rt::Dynamic(rt::makeAnon({})));
        EXPECT_TRUE(s);
        return s;
    }
    void TearDown() override {
        for (const auto& line : log.lines) ADD_FAILURE() << "logged: " << line;
    }
};

rt::Dynamic call(const rt::Ref<rt::Anon>& media, const char* binding, const char* fn, std::vector<rt::Dynamic> args) {
    // Reads the record under binding in the Media table and calls its function fn with args.
    auto* record = rt::LazyRecord::recordIn(media->get(binding));
    return rt::callFunction(record->get(fn), rt::Args(args.data(), args.size()));
}

}  // namespace

TEST_F(Sessions, TheRunsSessionSeesTheStageProxyAndExitsThroughItsExitFunction) {
    auto proxy = rt::make<nme::Sprite>();
    // The proxy is set on the manager before the session is made and run, and the session with
    // stage support then sees it as Display.stage.
    manager->currentStage = proxy;
    std::vector<std::string> exits;
    auto exit = rt::makeFunction(2, [&exits](rt::Args a) {
        exits.push_back(rt::toString(rt::arg(a, 0)).str() + "/" + rt::toString(rt::arg(a, 1)).str());
        return rt::Dynamic();
    });
    auto run = make(true, rt::Dynamic(exit));
    manager->runLuaInstance(R"(
        local M = Lib.Media
        M.Display.stage:addChild(M.Display.Sprite.new())
        M.System.exit(3)
    )",
                            run);
    EXPECT_EQ(proxy->get_numChildren(), 1);
    EXPECT_EQ(exits, std::vector<std::string>{"3/false"});
    manager->terminateLuaInstance(run);

    // A session without stage support sees no stage. Because it was made without an exit function,
    // its exit and restart add nothing to exits.
    auto other = make(false);
    manager->runLuaInstance(
        "if Lib.Media.Display.stage ~= nil then error('stage seen') end "
        "Lib.Media.System.exit(3) Lib.Media.System.restart(1)",
        other);
    manager->terminateLuaInstance(other);
    EXPECT_EQ(exits.size(), 1u);
}

TEST_F(Sessions, SoundsAndTimersEndWithTheSessionAndATimerDoesNotStartAgain) {
    auto s = make();
    manager->runLuaInstance(R"(
        local M = Lib.Media
        M.Audio.Sound.new()
        timer = M.Utils.Timer.new(1000)
        timer:start()
    )",
                            s);
    ASSERT_EQ(s->sounds->length(), 1u);
    ASSERT_EQ(s->timers->length(), 1u);
    // The timer is held here because terminating the session empties or drops its lists.
    rt::Ref<nme::Timer> timer = s->timers->get(0).ref<nme::Timer>();
    {
        luatest::TraceCapture traced;  // closing the sound reports nothing
        // Terminating drops the session's sound list and stops its timer.
        manager->terminateLuaInstance(s);
        EXPECT_TRUE(traced.lines().empty()) << traced.lines().front();
    }
    EXPECT_FALSE(s->sounds);
    EXPECT_FALSE(timer->running);
    // started again, by a script that kept it, it would tick into a VM that is gone
    timer->start();
    // After termination, start leaves the timer stopped and its __onTimerStart handler null.
    EXPECT_FALSE(timer->running);
    EXPECT_TRUE(timer->__onTimerStart.isNull());
    EXPECT_TRUE(!s->timers || s->timers->length() == 0);
}

TEST_F(Sessions, SessionsShareARegisteredFontUntilTheLastLetsItGo) {
    // Needs the DejaVu Sans file at this system path, and the test stops if it cannot be read.
    auto bytes = nme::ByteArray::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(bytes);
    auto a = make();
    auto b = make();
    auto tableA = LuaMedia::getDeclaration(manager, a);
    auto tableB = LuaMedia::getDeclaration(manager, b);
    auto* textA = rt::LazyRecord::recordIn(tableA->get("Text"));
    auto* textB = rt::LazyRecord::recordIn(tableB->get("Text"));
    auto font = [] {
        return rt::Dynamic(rt::make<nme::Font>(rt::String("Shared Sans"), rt::Dynamic(), rt::Dynamic()));
    };
    // Registered, and listed among the fonts registered at run time.
    auto registered = [] {
        bool listed = false;
        const auto fonts = nme::Font::enumerateFonts(false);
        for (const rt::Dynamic& f : fonts->items())
            listed = listed || f.as<nme::Font>()->get_fontName() == "Shared Sans";
        // The run-time font list and FontRegistry must agree on whether the name is registered.
        EXPECT_EQ(listed, nme::text::FontRegistry::instance().isRegistered("Shared Sans"));
        return listed;
    };

    call(rt::Ref<rt::Anon>(textA), "Font", "registerFontData", {font(), rt::Dynamic(bytes)});
    call(rt::Ref<rt::Anon>(textB), "Font", "registerFontData", {font(), rt::Dynamic(bytes)});
    // Session B registers the same name twice, yet the manager keeps one record that lists two
    // sessions, A and B once each.
    call(rt::Ref<rt::Anon>(textB), "Font", "registerFontData", {font(), rt::Dynamic(bytes)});
    ASSERT_EQ(manager->fonts->length(), 1u);
    auto* record = manager->fonts->get(0).as<RegisteredFont>();
    EXPECT_EQ(record->luaSessions->length(), 2u);
    EXPECT_TRUE(registered());

    // a nil font, or anything that is not a font, changes nothing
    call(rt::Ref<rt::Anon>(textA), "Font", "registerFontData", {nullptr, rt::Dynamic(bytes)});
    call(rt::Ref<rt::Anon>(textA), "Font", "unregisterFontData", {rt::Dynamic(bytes)});
    EXPECT_EQ(manager->fonts->length(), 1u);
    // data that is no font fails, and leaves no record claiming the font
    const rt::Dynamic junk(rt::make<nme::ByteArray>("not a font", size_t(10)));
    const rt::Dynamic other(rt::make<nme::Font>(rt::String("Junk Sans"), rt::Dynamic(), rt::Dynamic()));
    // The failure surfaces as a throw from the call itself, and the count staying at one shows
    // that no Junk Sans record was kept.
    EXPECT_THROW(call(rt::Ref<rt::Anon>(textA), "Font", "registerFontData", {other, junk}), rt::Thrown);
    EXPECT_EQ(manager->fonts->length(), 1u);

    // A fresh Font object with the same name unregisters A's claim, so the match goes by name. The
    // font stays registered while B still holds it.
    call(rt::Ref<rt::Anon>(textA), "Font", "unregisterFontData", {font()});
    EXPECT_EQ(record->luaSessions->length(), 1u);
    EXPECT_TRUE(registered());
    // The last session letting go removes both the record and the registration.
    call(rt::Ref<rt::Anon>(textB), "Font", "unregisterFontData", {font()});
    EXPECT_EQ(manager->fonts->length(), 0u);
    EXPECT_FALSE(registered());
    manager->terminateLuaInstance(a);
    manager->terminateLuaInstance(b);
}
