/*
 * Exercises a thread-pooled socket server on a loopback port. The Fixture builds the server with
 * two socket threads and wires every handler to a Recorder, which logs each event as a string such
 * as "connected" or "message:1:hello". It then hands the server to nettest::RunningServer, which
 * starts it and reports whether start returned or failed. Tests write through client sockets, wait
 * on the Recorder for a count of events, and check their order and how often each occurs. A
 * configure callback can replace handlers or limits before the server starts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "RunningServer.hpp"
#include "net/ThreadSocketServer.hpp"
#include "runtime/core/Trace.hpp"

using namespace kestrin::net;
using rt::Dynamic;
using rt::Ref;
using rt::String;
using namespace std::chrono_literals;

namespace {

// What the handlers saw, in order, with a wait for a count of events.
class Recorder {
public:
    // The lock is released before notify_all, so a woken waiter does not at once block again on
    // the mutex.
    void add(std::string event) {
        {
            std::lock_guard<std::mutex> g(lock_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }
    // Waits (bounded) until `n` events are recorded; returns them.
    std::vector<std::string> waitFor(size_t n) {
        std::unique_lock<std::mutex> g(lock_);
        // After 10 s the wait gives up and returns whatever is there, so callers must check the
        // size themselves rather than trust that `n` events arrived.
        changed_.wait_for(g, 10s, [&] { return events_.size() >= n; });
        // Returns a copy, so callers read it after the lock is gone while handlers keep appending.
        return events_;
    }
    std::vector<std::string> now() {
        std::lock_guard<std::mutex> g(lock_);
        return events_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

// A line-cutting server on a loopback port whose handlers write to `record`; lines end with "\n".
class Fixture {
public:
    // `running` is declared after `record`, `clients` and `server`, so they exist before make()
    // assigns `server` and before any handler can fire; the port is only known after RunningServer
    // has started the server.
    explicit Fixture(std::function<void(ThreadSocketServer&)> configure = {}) : running(make(configure)) {
        port = running.port;
    }
    Ref<rt::Socket> connect() { return running.connect(); }
    void stop() { running.stop(); }

    Recorder record;
    // clientConnected returns ++clients as the client's value, so the first connection is 1 and
    // shows up as "message:1:..." and "disconnected:1".
    int clients = 0;
    Ref<ThreadSocketServer> server;
    nettest::RunningServer running;
    int port = 0;

private:
    nettest::RunningServer make(const std::function<void(ThreadSocketServer&)>& configure) {
        // Port 0 lets the system pick a free port; RunningServer exposes the one actually bound.
        server = rt::make<ThreadSocketServer>(String("127.0.0.1"), 0);
        server->nthreads = 2;
        server->errorOutput = [this](const std::string& text) { record.add("error:" + text); };
        server->clientConnected = [this](const Ref<rt::Socket>&) {
            record.add("connected");
            return Dynamic(++clients);
        };
        server->clientDisconnected = [this](const Dynamic& c) { record.add("disconnected:" + rt::toString(c).str()); };
        // Looks only at the unread window [pos, pos+len); returns the bytes consumed and the line
        // without its "\n", or nullopt to wait for more. With "hello\nsecond\nthi" buffered it
        // yields (6, "hello"), then (7, "second"), then nullopt for "thi".
        server->readClientMessage = [](const Dynamic&, rt::Bytes& buf, int pos,
                                       int len) -> std::optional<ClientMessageResult> {
            std::string_view text(reinterpret_cast<const char*>(buf.data()) + pos, size_t(len));
            size_t lf = text.find('\n');
            if (lf == std::string_view::npos) return std::nullopt;
            return ClientMessageResult{int(lf + 1), Dynamic(String(text.substr(0, lf)))};
        };
        server->clientMessage = [this](const Dynamic& c, const Dynamic& m) {
            record.add("message:" + rt::toString(c).str() + ":" + rt::toString(m).str());
        };
        if (configure) configure(*server);
        // An empty failure text means start() returned normally.
        return nettest::RunningServer(server, [this](const std::string& failure) {
            record.add(failure.empty() ? "start returned" : "start failed:" + failure);
        });
    }
};

size_t countOf(const std::vector<std::string>& events, const std::string& prefix) {
    size_t n = 0;
    // rfind(prefix, 0) == 0 is a starts-with test.
    for (const auto& e : events) n += e.rfind(prefix, 0) == 0;
    return n;
}

}  // namespace

// The pause after "hel" makes the first line likely to span two reads, and "thi"/"rd\n" splits a
// line across two writes.
TEST(ThreadSocketServer, CutsMessagesAcrossReadsAndInOrder) {
    Fixture f;
    ASSERT_GT(f.port, 0);
    auto c = f.connect();
    c->write(String("hel"));
    std::this_thread::sleep_for(50ms);  // the first line arrives in two reads
    c->write(String("lo\nsecond\nthi"));
    c->write(String("rd\n"));
    auto events = f.record.waitFor(4);
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0], "connected");
    EXPECT_EQ(events[1], "message:1:hello");
    EXPECT_EQ(events[2], "message:1:second");
    EXPECT_EQ(events[3], "message:1:third");
    c->close();
    // Event five is the disconnect after the four above.
    events = f.record.waitFor(5);
    EXPECT_EQ(events.back(), "disconnected:1");
    std::this_thread::sleep_for(50ms);  // room for a second disconnect, were there one
    EXPECT_EQ(countOf(f.record.now(), "disconnected"), 1u) << "a peer that closes is disconnected once";
    EXPECT_EQ(countOf(f.record.now(), "error"), 0u) << "a closing peer is not reported";
}

TEST(ThreadSocketServer, MaxBufferSizeIsReportedAndDropsTheConnection) {
    Fixture f;
    auto c = f.connect();
    // 70000 bytes with no line feed never form a message, so the buffer can only grow until the
    // server gives up.
    std::string chunk(70000, 'x');  // no line feed: never a complete message
    c->write(String(chunk));
    // Three events are expected: connected, the error, and disconnected:1.
    auto events = f.record.waitFor(3);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(countOf(events, "error:Max buffer size reached\n"), 1u);
    EXPECT_EQ(countOf(events, "disconnected:1"), 1u);
}

// With one thread holding at most one socket, the second connection has nowhere to go.
TEST(ThreadSocketServer, RefusesWhenEverySocketThreadIsFull) {
    Fixture f([](ThreadSocketServer& s) {
        s.nthreads = 1;
        s.maxSockPerThread = 1;
    });
    auto first = f.connect();
    f.record.waitFor(1);
    auto second = f.connect();
    uint8_t byte;
    // The refused socket is closed by the server, so reading from it throws instead of blocking.
    EXPECT_THROW(second->receive(&byte, 1), rt::Thrown) << "closed at once";
    EXPECT_EQ(countOf(f.record.now(), "connected"), 1u) << "clientConnected is not asked";
    first->close();
    // Waits for "connected" and "disconnected:1" so the slot is known to be free before the third
    // connect.
    f.record.waitFor(2);
    auto third = f.connect();  // the room is back once the first has gone
    f.record.waitFor(3);
    EXPECT_EQ(countOf(f.record.now(), "connected"), 2u);
}

TEST(ThreadSocketServer, AFailingClientConnectedClosesTheConnection) {
    Fixture f([](ThreadSocketServer& s) {
        // The handler throws, so no client value exists and the test expects the connection closed
        // with the error reported.
        s.clientConnected = [](const Ref<rt::Socket>&) -> Dynamic { rt::throwError(String("no thanks")); };
    });
    auto c = f.connect();
    auto events = f.record.waitFor(1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], "error:no thanks\n");
    uint8_t byte;
    EXPECT_THROW(c->receive(&byte, 1), rt::Thrown);
}

TEST(ThreadSocketServer, TerminationDisconnectsEveryConnectionAndTracesInOrder) {
    std::vector<std::string> traced;
    std::mutex traceLock;
    // The trace hook may be called from server threads, hence the lock; setTrace returns the
    // previous hook so it can be restored afterwards.
    auto previous = rt::setTrace([&](const Dynamic& v, const rt::PosInfos*) {
        std::lock_guard<std::mutex> g(traceLock);
        traced.push_back(rt::toString(v).str());
    });
    {
        Fixture f([](ThreadSocketServer& s) {
            s.clientDisconnected = [](const Dynamic& c) {
                // Only client 1's disconnect fails; the others must still be disconnected and stop
                // must still finish.
                if (c.asInt() == 1) rt::throwError(String("failing disconnect"));
            };
        });
        auto a = f.connect();
        auto b = f.connect();
        auto c = f.connect();
        for (const auto& s : {a, b, c}) s->write(String("here\n"));
        // Each connected, and its line read: each socket has reached its socket thread.
        EXPECT_EQ(f.record.waitFor(6).size(), 6u);
        // stop() returns after start has returned, so "start returned" is already the last event.
        f.stop();
        auto events = f.record.now();
        EXPECT_EQ(events.back(), "start returned");
        EXPECT_EQ(countOf(events, "error:failing disconnect"), 1u) << "one failing handler stops nothing else";
        EXPECT_FALSE(f.server->isListening());
        // The trace must still hold exactly three lines afterwards, which shows the second
        // shutdown traced nothing.
        f.server->shutdown();  // a second termination does nothing
    }
    rt::setTrace(previous);
    const std::vector<std::string> expected{"Worker termination process started ...",
                                            "All socket threads terminated ...", "Done!"};
    EXPECT_EQ(traced, expected);
}

TEST(ThreadSocketServer, AStopBeforeTheListenEndsTheStart) {
    // A stop can reach a server that is counted as started but does not listen yet.
    auto server = rt::make<ThreadSocketServer>(String("127.0.0.1"), 0);
    server->nthreads = 2;
    // shutdown() comes before start(), so start must notice the pending stop and return instead of
    // listening forever.
    server->shutdown();
    std::promise<void> returned;
    std::thread starting([&] {
        server->start();
        returned.set_value();
    });
    const bool ended = returned.get_future().wait_for(5s) == std::future_status::ready;
    // Stops the server a second time if start hung, so the thread can be joined and the test fails
    // instead of hanging.
    if (!ended) server->shutdown();
    starting.join();
    EXPECT_TRUE(ended) << "the stop was lost";
    EXPECT_FALSE(server->isListening());
}

TEST(ThreadSocketServer, BindFailureText) {
    Fixture first;
    // Asks for the port the first server already holds, so bind must fail.
    auto other = rt::make<ThreadSocketServer>(String("127.0.0.1"), first.port);
    try {
        other->start();
        FAIL() << "bound twice";
    } catch (const rt::Thrown& t) {
        EXPECT_EQ(rt::toString(t.value()).str(), "Can't bind socket with host: [127.0.0.1] port: [" +
                                                     std::to_string(first.port) + "] message: [Bind failed]");
    }
    other->shutdown();  // never started: nothing happens
}

TEST(ThreadSocketServer, SendDataReachesThePeer) {
    Fixture f([](ThreadSocketServer& s) {
        s.clientConnected = [&s](const Ref<rt::Socket>& sock) {
            // 1 MiB is sent from inside clientConnected, before the test begins reading.
            s.sendData(sock, String(std::string(1 << 20, 'y')));  // more than one send buffer
            return Dynamic(1);
        };
    });
    auto c = f.connect();
    std::string got;
    uint8_t buf[65536];
    while (got.size() < (1u << 20)) got.append(reinterpret_cast<char*>(buf), size_t(c->receive(buf, sizeof buf)));
    EXPECT_EQ(got, std::string(1 << 20, 'y'));
}

TEST(ThreadSocketServer, ErrorReportFormat) {
    // The message is followed by a blank line, then one "Called from" line per stack entry joined
    // by "\n"; with no entries only one "\n" follows the message.
    EXPECT_EQ(ThreadSocketServer::formatReport(Dynamic("boom"), {"a.cpp:1", "b.cpp:2"}),
              "boom\n\nCalled from a.cpp:1\nCalled from b.cpp:2");
    EXPECT_EQ(ThreadSocketServer::formatReport(Dynamic("boom"), {}), "boom\n");
}
