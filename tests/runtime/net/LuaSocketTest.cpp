/*
 * Exercises the script-facing socket classes, built by class name as scripts build them, to check
 * that their connect and close hooks keep a session's socket list in step with the socket's state.
 * FakeSession installs `__onConnectSocket` and `__onCloseSocket` functions that push the socket
 * onto a shared array, remove it again and count close calls. Each test then compares `count()`
 * and the `_closed` field after each call. Listener supplies a bound, listening loopback socket so
 * that connects have a peer. The cases cover a double close, a refused connect, concurrent
 * closers, bind-then-connect listing, hooks that throw, and TLS verification.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lua/resources/LuaSSLSocket.hpp"
#include "lua/resources/LuaSocket.hpp"
#include "runtime/net/Certificate.hpp"
#include "support/NetTestSupport.hpp"
#include "support/ThrownText.hpp"

using namespace rt;

namespace {

const Dynamic kLoopback(String("127.0.0.1"));

// What a session does with the hooks: list the socket on connect or bind, unlist it on close.
struct FakeSession {
    // The list the hooks write to can hold the same socket more than once, since bind and connect
    // each list it, so `count()` counts matches instead of testing membership.
    Ref<Array> sockets = makeArray();
    int closeCalls = 0;
    // Sockets left listed hold the hooks that hold the list; a session's end releases them.
    ~FakeSession() { sockets->items().clear(); }

    Dynamic track(const Dynamic& socket) {
        Ref<Array> list = sockets;
        // The hook gets the socket as its one argument and appends it, so every successful connect
        // or bind adds one entry.
        setField(socket, String("__onConnectSocket"), Dynamic(makeFunction(1, [list](Args a) {
                     list->push(arg(a, 0));
                     return Dynamic();
                 })));
        // This closure captures `this`, so it can reach `closeCalls` only while the session is
        // alive.
        setField(socket, String("__onCloseSocket"), Dynamic(makeFunction(1, [this, list](Args a) {
                     ++closeCalls;
                     list->remove(arg(a, 0));
                     return Dynamic();
                 })));
        return socket;
    }
    // Compares object identity. After a bind and then a connect, the same socket sits in the list
    // twice and this returns 2.
    size_t count(const Dynamic& socket) const {
        size_t n = 0;
        for (const Dynamic& s : sockets->items()) n += s.asObject() == socket.asObject();
        return n;
    }
};

// A fresh socket reports true here until a connect succeeds, as the first test shows.
bool closedFlag(const Dynamic& socket) { return getField(socket, String("_closed")).asBool(); }

struct Listener {
    Ref<Socket> sock = make<Socket>();
    int port = 0;
    Listener() {
        // Port 0 lets the system choose a free port, which is read back through `host()` so
        // clients know where to connect.
        sock->bind(kLoopback, 0);
        sock->listen(4);
        sock->setTimeout(5);
        port = sock->host()->get("port").asInt();
    }
};

// Goes through the class registry with no arguments, so the script subclass is built exactly as a
// script would build it.
Dynamic newByName(const char* className) { return Class::resolve(className)->construct({}); }

}  // namespace

// A new socket starts closed and unlisted. Connect lists it once and clears `_closed`. Two closes
// unlist it once and call the hook once, and the descriptor ends up released.
TEST(LuaSocket, ConnectListsOnceAndCloseUnlistsOnce) {
    FakeSession session;
    Listener server;
    Dynamic s = session.track(newByName("LuaSocket"));
    EXPECT_TRUE(closedFlag(s));
    EXPECT_EQ(session.count(s), 0u);

    const Dynamic target[] = {kLoopback, Dynamic(server.port)};
    callMethod(s, String("connect"), target);
    EXPECT_FALSE(closedFlag(s));
    EXPECT_EQ(session.count(s), 1u);

    callMethod(s, String("close"), {});
    // The second close must do nothing: `closeCalls` stays at 1 and the list is not touched again.
    callMethod(s, String("close"), {});
    EXPECT_TRUE(closedFlag(s));
    EXPECT_EQ(session.count(s), 0u);
    EXPECT_EQ(session.closeCalls, 1);
    EXPECT_FALSE(s.as<Socket>()->descriptor().isOpen());
}

// A refused connect throws with host:port in the message, leaves `_closed` true, releases the
// descriptor and calls neither hook. Closing a socket that never connected calls no close hook
// either.
TEST(LuaSocket, FailedOrMissingConnectCallsNoHookAndLeaksNothing) {
    FakeSession session;
    Dynamic refused = session.track(newByName("LuaSocket"));
    // Nothing listens on this port, so the connect is refused.
    int port = nettest::freePort();
    EXPECT_EQ(thrownText([&] { refused.as<kestrin::lua::LuaSocket>()->connect(kLoopback, port); }),
              "Failed to connect on 127.0.0.1:" + std::to_string(port));
    EXPECT_TRUE(closedFlag(refused));
    EXPECT_FALSE(refused.as<Socket>()->descriptor().isOpen());

    Dynamic never = session.track(newByName("LuaSocket"));
    callMethod(never, String("close"), {});
    EXPECT_FALSE(never.as<Socket>()->descriptor().isOpen());
    EXPECT_EQ(session.closeCalls, 0);
    EXPECT_EQ(session.sockets->length(), 0u);
}

// Two threads closing one socket at once: the close hook runs once. (A race: a fault shows as
// a second call in some rounds, and to ThreadSanitizer in every one.)
TEST(LuaSocket, ClosersOnTwoThreadsRunTheHookOnce) {
    // 200 rounds raise the chance that the two closers really overlap.
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> calls{0};
        Dynamic s = newByName("LuaSocket");
        setField(s, String("__onCloseSocket"), Dynamic(makeFunction(1, [&calls](Args) {
                     ++calls;
                     return Dynamic();
                 })));
        const Dynamic where[] = {kLoopback, Dynamic(0)};
        callMethod(s, String("bind"), where);
        std::atomic<bool> go{false};
        // Both threads spin until `go` is set, so their close calls start as close together as
        // possible.
        auto closer = [&] {
            while (!go) std::this_thread::yield();
            callMethod(s, String("close"), {});
        };
        std::thread a(closer), b(closer);
        go = true;
        a.join();
        b.join();
        ASSERT_EQ(calls.load(), 1) << "round " << round;
        EXPECT_TRUE(closedFlag(s));
        // Clearing the hook drops the function that holds this round's `calls` by reference before
        // that counter goes out of scope.
        setField(s, String("__onCloseSocket"), Dynamic());
    }
}

// Binding and connecting each call the connect hook, so the socket is listed twice and one close
// removes only one entry. A socket returned by accept is a plain `sys.net.Socket` with no hooks.
TEST(LuaSocket, BoundThenConnectedIsListedTwiceAndAcceptIsUntracked) {
    FakeSession session;
    Listener server;
    Dynamic s = session.track(newByName("LuaSocket"));
    auto* sock = s.as<kestrin::lua::LuaSocket>();
    sock->bind(kLoopback, 0);
    sock->connect(kLoopback, server.port);
    EXPECT_EQ(session.count(s), 2u);
    sock->close();
    EXPECT_EQ(session.count(s), 1u);

    Dynamic listener = session.track(newByName("LuaSocket"));
    listener.as<Socket>()->bind(kLoopback, 0);
    listener.as<Socket>()->listen(1);
    listener.as<Socket>()->setTimeout(5);
    auto peer = make<Socket>();
    peer->connect(kLoopback, listener.as<Socket>()->host()->get("port").asInt());
    Ref<Socket> accepted = listener.as<Socket>()->accept();
    EXPECT_STREQ(accepted->getClass()->name().c_str(), "sys.net.Socket");
}

// A throwing connect hook makes connect fail after the connection is made, so `_closed` is already
// false. A close hook that is not a function throws, yet the socket is still marked closed and its
// descriptor released.
TEST(LuaSocket, HookErrorsReachTheCallerAfterTheStateChanged) {
    Listener server;
    Dynamic s = newByName("LuaSocket");
    setField(s, String("__onConnectSocket"),
             Dynamic(makeFunction(1, [](Args) -> Dynamic { throwError(String("hook failed")); })));
    EXPECT_EQ(thrownText([&] { s.as<kestrin::lua::LuaSocket>()->connect(kLoopback, server.port); }), "hook failed");
    EXPECT_FALSE(closedFlag(s));
    setField(s, String("__onCloseSocket"), Dynamic(String("not a function")));
    EXPECT_EQ(thrownText([&] { callMethod(s, String("close"), {}); }),
              "Invalid call: not a function is not a function");
    EXPECT_TRUE(closedFlag(s));
    EXPECT_FALSE(s.as<Socket>()->descriptor().isOpen());
}

// A handshake that fails verification leaves the socket closed and unlisted. After `setCA` with
// the test CA, connect lists it once and close unlists it.
TEST(LuaSSLSocket, UntrustedServerIsNotListedTrustedOneIs) {
    const nettest::TestPki& pki = nettest::TestPki::get();
    nettest::OpensslServer server(pki.serverPem, pki.serverKey);
    ASSERT_TRUE(server.ready());
    FakeSession session;
    // The target is "localhost", so the name matches the server certificate once the CA is
    // trusted.
    const Dynamic target[] = {Dynamic(String("localhost")), Dynamic(server.port())};

    Dynamic untrusted = session.track(newByName("LuaSSLSocket"));
    EXPECT_NE(
        thrownText([&] { callMethod(untrusted, String("connect"), target); }).find("certificate verification failed"),
        std::string::npos);
    EXPECT_TRUE(closedFlag(untrusted));
    EXPECT_EQ(session.sockets->length(), 0u);

    Dynamic trusted = session.track(newByName("LuaSSLSocket"));
    const Dynamic ca[] = {Dynamic(Certificate::loadFile(String(pki.caPem)))};
    callMethod(trusted, String("setCA"), ca);
    callMethod(trusted, String("connect"), target);
    EXPECT_EQ(session.count(trusted), 1u);
    callMethod(trusted, String("close"), {});
    EXPECT_EQ(session.sockets->length(), 0u);
}
