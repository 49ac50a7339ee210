// A session's life: script errors, the listeners it owns, unhandled kit errors, the lock around
// its set-up, and what its end releases.
#include <thread>

#include "SessionFixture.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/events/Event.hpp"
#include "kit/events/MouseEvent.hpp"
#include "kit/text/Font.hpp"
#include "lua/ApiTables.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/Error.hpp"

using namespace sessiontest;

namespace {

using SessionLifecycle = SessionTest;

// Puts a fresh dispatcher under Lib.Tool.dispatcher for the sessions built next, and returns it so
// the test can fire events and inspect it.
rt::Ref<nme::EventDispatcher> scriptDispatcher() {
    auto d = rt::make<nme::EventDispatcher>();
    setToolFields(rt::makeAnon({{"dispatcher", rt::Dynamic(d)}}));
    return d;
}

void ping(nme::EventDispatcher& d) { d.dispatchEvent(rt::make<nme::Event>(rt::String("ping"))); }

// The error and its traceback are two level-1 entries, and nothing after the error runs. The
// listener the script added is removed, so a later ping prints nothing. Another session still runs
// normally, and the failed one stays alive until it is terminated.
TEST_F(SessionLifecycle, ScriptErrorIsLoggedAtLevelOneAndTheRunGoesOn) {
    auto d = scriptDispatcher();
    auto failed =
        run("Lib.Tool.dispatcher:addEventListener('ping', function() print('late') end)\n"
            "print('before')\nerror('boom')\nprint('after')");
    EXPECT_EQ(log.at(0), std::vector<std::string>{"[print @test.lua]:2: before"});
    EXPECT_EQ(log.at(1),
              (std::vector<std::string>{"test.lua:3: boom", "stack traceback:\n\ttest.lua:3: in main chunk"}));
    ping(*d);
    EXPECT_FALSE(d->hasEventListener(rt::String("ping"))) << "a failed script gets no more events";
    EXPECT_EQ(log.at(0).size(), 1u);
    run("print('next')", "next.lua");
    EXPECT_EQ(log.at(0).back(), "[print @next.lua]:1: next");
    EXPECT_TRUE(failed->isAlive()) << "a failed session keeps its resources until it ends";
}

TEST_F(SessionLifecycle, ListenerAddedByTheScriptIsGoneAfterTheSessionEnds) {
    auto d = scriptDispatcher();
    auto session = run("Lib.Tool.dispatcher:addEventListener('ping', function() print('ping') end)");
    // dispatchers counts, for each dispatcher, the listeners this session added; this script added
    // one.
    EXPECT_EQ(session->dispatchers.counter(*d), 1);
    ping(*d);
    EXPECT_EQ(log.at(0), std::vector<std::string>{"[print @test.lua]:1: ping"});

    // A listener added on another thread is not the session's.
    std::thread([&] {
        // This listener is added off the session's thread, so the session does not count it and
        // ending the session leaves it in place.
        d->addEventListener(rt::String("ping"),
                            rt::Dynamic(rt::makeFunction(1, [](rt::Args) { return rt::Dynamic(); })));
    }).join();
    EXPECT_EQ(session->dispatchers.counter(*d), 1);

    // As the checks below show, this removes the session's listeners, clears its Lua handle and
    // drops it from luaSessions.
    manager->terminateLuaInstance(session);
    ping(*d);
    EXPECT_EQ(log.at(0).size(), 1u) << "no callback into the ended session";
    EXPECT_EQ(session->dispatchers.size(), 0u);
    EXPECT_TRUE(d->hasEventListener(rt::String("ping"))) << "the other thread's listener stays";
    EXPECT_FALSE(session->isAlive());
    EXPECT_TRUE(session->lua->handle().isNull());
    EXPECT_EQ(LuaManager::luaSessions()->indexOf(rt::Dynamic(session)), -1);
}

// Two sessions are made on the main thread and one on another thread. An error thrown inside
// stage->guard reaches both main-thread sessions, and each logs the banner and the message at
// level 1. The other thread's session logs nothing.
TEST_F(SessionLifecycle, UnhandledKitErrorIsTakenBySessionsOfTheFailingThreadOnly) {
    auto mainSession = make();
    auto secondOnMain = make("second.lua");
    Log otherLog;
    std::thread([&] {
        manager->makeLuaInstance(LuaManager::luaSessions(), rt::String("other.lua"), false, rt::Dynamic(),
                                 otherLog.function(), rt::Dynamic(), project.table());
    }).join();
    stage->guard([] { rt::throwError(rt::String("kit handler failed")); });
    const std::string banner = "========= Unhandled Exception - Terminated =========";
    EXPECT_EQ(log.at(1), (std::vector<std::string>{banner, "kit handler failed", banner, "kit handler failed"}))
        << "the first session's leaving does not make the second miss it";
    EXPECT_TRUE(otherLog.entries().empty());
}

// While currentStage is a proxy, a listener added on the session's thread sees the proxy as both
// the relatedObject and the target of a stage event. A listener added on another thread still sees
// the real stage. Once currentStage is cleared, the real stage is seen again.
TEST_F(SessionLifecycle, StampedListenersSeeTheStageProxyInPlaceOfTheRealStage) {
    auto proxy = rt::make<nme::Sprite>();
    manager->currentStage = proxy;
    make();
    rt::Dynamic seenRelated, seenTarget, plainRelated;
    stage->addEventListener(rt::String("mouseOver"), rt::Dynamic(rt::makeFunction(1, [&](rt::Args a) {
                                auto* e = rt::arg(a, 0).as<nme::MouseEvent>();
                                seenRelated = rt::Dynamic(e->relatedObject);
                                seenTarget = rt::Dynamic(e->target);
                                return rt::Dynamic();
                            })));
    std::thread([&] {
        stage->addEventListener(rt::String("mouseOver"), rt::Dynamic(rt::makeFunction(1, [&](rt::Args a) {
                                    plainRelated = rt::Dynamic(rt::arg(a, 0).as<nme::MouseEvent>()->relatedObject);
                                    return rt::Dynamic();
                                })));
    }).join();
    stage->dispatchEvent(rt::make<nme::MouseEvent>(rt::String("mouseOver"), true, false, 0, 0, stage));
    EXPECT_EQ(seenRelated.asObject(), proxy.get());
    EXPECT_EQ(seenTarget.asObject(), proxy.get());
    EXPECT_EQ(plainRelated.asObject(), stage.get()) << "the copy is for the stamped listener only";

    manager->currentStage = nullptr;
    stage->dispatchEvent(rt::make<nme::MouseEvent>(rt::String("mouseOver"), true, false, 0, 0, stage));
    EXPECT_EQ(seenTarget.asObject(), stage.get()) << "without a proxy the real stage stays";
}

// A table that refers to itself cannot be converted ("too deeply nested"), so set-up fails while
// holding the manager's lock. The script never runs, and only that one error is logged.
TEST_F(SessionLifecycle, LockIsReleasedWhenTheSessionCannotBeArmed) {
    // A project table that cannot become Lua values fails the set-up, which holds the lock.
    auto looped = rt::make<rt::Anon>();
    looped->set(rt::String("self"), rt::Dynamic(looped));
    auto session = manager->makeLuaInstance(LuaManager::luaSessions(), rt::String("test.lua"), true, rt::Dynamic(),
                                            log.function(), rt::Dynamic(), rt::Dynamic(looped));
    manager->runLuaInstance(rt::String("print('never')"), session);
    looped->remove("self");
    ASSERT_EQ(log.at(1).size(), 1u);
    EXPECT_NE(log.at(1)[0].find("too deeply nested"), std::string::npos) << log.at(1)[0];
    EXPECT_TRUE(log.at(0).empty());
    bool free = false;
    std::thread([&] {
        // The lock is tried from a separate thread and released if taken, so it is left as it was
        // found.
        free = LuaManager::lock().tryAcquire();
        if (free) LuaManager::lock().release();
    }).join();
    EXPECT_TRUE(free) << "another thread can make sessions";
}

// Registers a WebView builder that succeeds once and throws after that. In the first session the
// table is built on first use and then kept, and an unknown Lib name reads as nil. In the second
// session, the rebuild's error is raised at the script's own line.
TEST_F(SessionLifecycle, TablesAreBuiltOnFirstUseAndTheirErrorsReachTheScript) {
    int builds = 0;
    kestrin::lua::registerApiTable("WebView", [&builds](LuaManager&, LuaSession&) -> rt::Dynamic {
        if (++builds > 1) rt::throwError(rt::String("table failed"));
        return rt::Dynamic(rt::makeAnon({{"isSupported", rt::Dynamic(false)}}));
    });
    run("print(Lib.WebView == Lib.WebView, Lib.WebView.isSupported, Lib.NoSuchTable)");
    EXPECT_EQ(builds, 1) << "built once, then kept";
    run("print('before')\nlocal t = Lib.WebView.isSupported\nprint('never')", "second.lua");
    // Replaces the builder with an empty one, because this builder captures a local of this test.
    kestrin::lua::registerApiTable("WebView", {});
    EXPECT_EQ(log.at(0),
              (std::vector<std::string>{"[print @test.lua]:1: true\tfalse\tnil", "[print @second.lua]:1: before"}));
    // the failing table's builder is the host's own: the error and its traceback name the script's line
    EXPECT_EQ(log.at(1), (std::vector<std::string>{"second.lua:2: table failed",
                                                   "stack traceback:\n\tsecond.lua:2: in main chunk"}));
}

// dispose empties luaSessions, removes the proxy's children and clears currentStage, and make
// gives null while disposal is running. onDone fires on the second frame. After that, the
// terminating flag is off, the stage has its own unhandled-exception handler back, and sessions
// can be made again.
TEST_F(SessionLifecycle, MakeDuringDisposeGivesNullAndRegistersNothing) {
    make();
    auto proxy = rt::make<nme::Sprite>();
    proxy->addChild(rt::make<nme::Sprite>());
    manager->currentStage = proxy;
    const rt::Dynamic kitHandler = LuaManager::defaultUnhandledException();
    bool done = false;
    manager->dispose(rt::Dynamic(rt::makeFunction(0, [&](rt::Args) {
        done = true;
        return rt::Dynamic();
    })));
    EXPECT_EQ(LuaManager::luaSessions()->length(), 0u);
    EXPECT_EQ(proxy->get_numChildren(), 0);
    EXPECT_FALSE(manager->currentStage);
    EXPECT_FALSE(make());
    // dispose has also cleared the instance-added hooks.
    EXPECT_EQ(nme::EventDispatcher::onInstanceAddedList().size(), 0u);
    frames(1);
    EXPECT_FALSE(done) << "onDone waits for the second frame";
    frames(1);
    EXPECT_TRUE(done);
    EXPECT_FALSE(LuaManager::isLuaTerminating);
    EXPECT_TRUE(rt::equals(stage->get_onUnhandledException(), kitHandler)) << "the stage has its own handler back";
    EXPECT_TRUE(make()) << "a new run may start";
}

// A registered font record lists the sessions that use it, and lookups match on both name and
// style. Ending a session removes only that session from the list, and the record stays in fonts
// even when its list is empty.
TEST_F(SessionLifecycle, FontSharedByTwoSessionsStaysUntilTheLastEnds) {
    auto font = rt::make<nme::Font>(rt::String("Shared"), rt::Dynamic("regular"), rt::Dynamic());
    auto record = rt::make<kestrin::lua::RegisteredFont>();
    record->font = font;
    manager->fonts->push(rt::Dynamic(record));
    auto a = make(), b = make();
    record->luaSessions->push(rt::Dynamic(a));
    record->luaSessions->push(rt::Dynamic(b));
    auto sameName = rt::make<nme::Font>(rt::String("Shared"), rt::Dynamic("bold"), rt::Dynamic());
    EXPECT_FALSE(manager->isFontRegistered(sameName)) << "the style must match too";
    EXPECT_EQ(
        manager->getRegisteredFont(rt::make<nme::Font>(rt::String("Shared"), rt::Dynamic("regular"), rt::Dynamic())),
        record);
    manager->terminateLuaInstance(a);
    EXPECT_EQ(record->luaSessions->length(), 1u);
    manager->terminateLuaInstance(b);
    EXPECT_EQ(record->luaSessions->length(), 0u);
    EXPECT_EQ(manager->fonts->length(), 1u) << "the empty record stays";
}

}  // namespace
