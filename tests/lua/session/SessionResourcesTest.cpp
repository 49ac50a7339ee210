// What a session's end releases: timers, sockets (each on its own), database connections, and
// the script-thread children; and the bounded wait of dispose.
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "SessionFixture.hpp"
#include "kit/utils/Timer.hpp"
#include "lua/LuaJIT.hpp"
#include "lua/resources/LuaSocket.hpp"
#include "lua/resources/LuaSqliteConnection.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "support/WaitUntil.hpp"

using namespace sessiontest;
using Resource = kestrin::lua::LuaSession::Resource;

namespace {

// A socket whose every step fails, as a peer that vanished mid-way can make one.
class BrokenSocket : public rt::Object {
    RT_CLASS(BrokenSocket)
public:
    // Set by close just before it throws, so the test can tell that close was still reached after
    // shutdown failed.
    bool closeCalled = false;
};

}  // namespace

// Registered so the session's release can drive it by name: _closed always reads false and both
// hook properties read null and drop writes, so unhooking goes through and only shutdown and close
// throw.
RT_REGISTER(BrokenSocket, "test.BrokenSocket", [](rt::ClassBuilder<BrokenSocket>& b) {
    b.property("_closed", [](BrokenSocket&) { return rt::Dynamic(false); })
        .method("shutdown", 2,
                [](BrokenSocket&, rt::Args) -> rt::Dynamic { rt::throwError(rt::String("shutdown failed")); })
        .method("close", 0,
                [](BrokenSocket& s, rt::Args) -> rt::Dynamic {
                    s.closeCalled = true;
                    rt::throwError(rt::String("close failed"));
                })
        .property(
            "__onConnectSocket", [](BrokenSocket&) { return rt::Dynamic(); }, [](BrokenSocket&, const rt::Dynamic&) {})
        .property(
            "__onCloseSocket", [](BrokenSocket&) { return rt::Dynamic(); }, [](BrokenSocket&, const rt::Dynamic&) {});
});

namespace {

using SessionResources = SessionTest;

// The connect hook lists the socket in the session's sockets list and the close hook removes it
// again; the session is used only for those hooks.
rt::Ref<kestrin::lua::LuaSocket> trackedSocket(LuaSession& session) {
    auto socket = rt::make<kestrin::lua::LuaSocket>();
    socket->onConnectSocket = session.trackingHook(Resource::sockets);
    socket->onCloseSocket = session.untrackingHook(Resource::sockets);
    return socket;
}

TEST_F(SessionResources, RunningTimerIsStoppedAndUnhooked) {
    auto session = make();
    auto timer = rt::make<nme::Timer>(1000.0);
    timer->__onTimerStart = session->trackingHook(Resource::timers);
    timer->__onTimerStop = session->untrackingHook(Resource::timers);
    // Starting fires __onTimerStart, which lists the timer in session->timers, hence the length of
    // one.
    timer->start();
    EXPECT_EQ(session->timers->length(), 1u);
    manager->terminateLuaInstance(session);
    EXPECT_FALSE(timer->running);
    EXPECT_FALSE(timer->timer);
    EXPECT_TRUE(timer->__onTimerStart.isNull());
    EXPECT_TRUE(timer->__onTimerStop.isNull());
    // After the end the timers list is dropped, not just emptied, so the second end below has
    // nothing to walk.
    EXPECT_FALSE(session->timers);
    manager->terminateLuaInstance(session);  // a second end finds nothing left
}

TEST_F(SessionResources, EverySocketIsReleasedEvenWhenOneFails) {
    auto listener = rt::make<rt::Socket>();
    // Port 0 lets the system pick a free port; the real one is then read from the "port" field of
    // host().
    listener->bind(rt::Dynamic("127.0.0.1"), 0);
    listener->listen(4);
    const int port = rt::getField(rt::Dynamic(listener->host()), rt::String("port")).asInt();
    auto session = make();

    auto connected = trackedSocket(*session);
    connected->connect(rt::Dynamic("127.0.0.1"), port);
    auto bound = trackedSocket(*session);
    bound->bind(rt::Dynamic("127.0.0.1"), 0);
    bound->connect(rt::Dynamic("127.0.0.1"), port);
    auto closedByScript = trackedSocket(*session);
    closedByScript->connect(rt::Dynamic("127.0.0.1"), port);
    // Closing fires the untracking hook, so this socket is off the list and is not among the four
    // counted below.
    closedByScript->close();
    auto broken = rt::make<BrokenSocket>();
    session->sockets->unshift(rt::Dynamic(broken));  // closed last, so a failure would stop the rest
    // The same object now sits both first and last, making two of the four entries.
    session->sockets->push(rt::Dynamic(broken));
    EXPECT_EQ(session->sockets->length(), 4u) << "bound and then connected: listed once";

    manager->terminateLuaInstance(session);
    EXPECT_TRUE(connected->closed);
    EXPECT_TRUE(bound->closed);
    // Release clears each socket's hooks as well as closing it.
    EXPECT_TRUE(connected->onCloseSocket.isNull());
    EXPECT_TRUE(bound->onConnectSocket.isNull());
    EXPECT_TRUE(broken->closeCalled);
    EXPECT_FALSE(session->sockets);
}

TEST_F(SessionResources, OpenConnectionsAreClosedAndTheListEmptied) {
    // The process id in the name keeps test processes that run at once off each other's file.
    auto file = std::filesystem::temp_directory_path() / ("kestrin-session-" + std::to_string(::getpid()) + ".db");
    auto session = make();
    auto connection = rt::make<kestrin::lua::LuaSqliteConnection>(rt::String(file.string()));
    connection->__onCloseConnection = session->untrackingHook(Resource::openedConnections);
    // Only the close hook is set, so the entry is added by hand here and removed when the
    // connection closes.
    session->track(Resource::openedConnections, rt::Dynamic(connection));
    manager->terminateLuaInstance(session);
    // Unlike timers and sockets, this list survives the end and is only emptied.
    ASSERT_TRUE(session->openedConnections);
    EXPECT_EQ(session->openedConnections->length(), 0u);
    EXPECT_ANY_THROW(connection->request(rt::String("SELECT 1"))) << "the connection is closed";
    std::filesystem::remove(file);
}

TEST_F(SessionResources, FinishedThreadChildIsTerminatedWithItsParent) {
    auto parent = run("print('parent')");
    rt::Ref<LuaSession> child;
    // The child is made, run and finished on another thread like a script thread; join makes all
    // of that complete before the checks.
    std::thread([&] {
        child = manager->makeLuaInstance(nullptr, rt::String("thread"), false, rt::Dynamic(), parent->logLua,
                                         rt::Dynamic(), parent->luaProject);
        manager->listThread(parent, child);
        manager->runLuaInstance(rt::String("print('child')"), child);
        manager->threadFinished(child);
    }).join();
    // threadFinished has already counted the child down, though it stays in the parent's threads
    // list.
    EXPECT_EQ(LuaManager::totalThreads, 0);
    EXPECT_EQ(parent->threads->length(), 1u) << "the finished child stays listed";
    auto listed = nme::EventDispatcher::onInstanceAddedList();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), rt::Dynamic(child)), 0) << "a finished thread stamps nothing";
    // Ending the parent also ends the children still in its threads list.
    manager->terminateLuaInstance(parent);
    EXPECT_FALSE(child->isAlive());
    EXPECT_TRUE(child->lua->handle().isNull());
    EXPECT_EQ(child->threads->length(), 0u);
    EXPECT_EQ(child->thread->messages().size(), 1u) << "a null message wakes a waiting thread";
}

TEST_F(SessionResources, DisposeStopsAThreadThatNeverEndsAfterItsLimit) {
    auto parent = make();
    auto stuck = make("stuck.lua");
    manager->runLuaInstance(rt::String(""), stuck);
    manager->listThread(parent, stuck);  // counted, and never finishing
    // Off the session list and unowned, the stuck session remains only as a counted thread.
    LuaManager::luaSessions()->remove(rt::Dynamic(stuck));
    stuck->owner = nullptr;
    // The limit is saved and put back after the wait so later tests get the usual bound; 30 keeps
    // this test short.
    const int limit = LuaManager::disposeWaitLimitMs;
    LuaManager::disposeWaitLimitMs = 30;
    bool done = false;
    manager->dispose(rt::Dynamic(rt::makeFunction(0, [&](rt::Args) {
        done = true;
        return rt::Dynamic();
    })));
    testsupport::waitUntil(
        [&] {
            // Each poll advances one frame before checking, since done is set only by the
            // completion callback passed to dispose.
            frames(1);
            return bool(done);
        },
        std::chrono::seconds(10), "the run to end");
    LuaManager::disposeWaitLimitMs = limit;
    EXPECT_TRUE(done) << "the run ends although the thread never returned";
    EXPECT_EQ(LuaManager::totalThreads, 0);
    EXPECT_FALSE(LuaManager::isLuaTerminating);
    // After the run ends, the stage's unhandled-exception handler is the default one again.
    EXPECT_TRUE(rt::equals(stage->get_onUnhandledException(), LuaManager::defaultUnhandledException()));
}

}  // namespace
