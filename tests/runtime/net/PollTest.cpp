/*
 * Checks readiness waiting on sockets through the static `Socket::select`, which returns an object
 * holding read, write and others arrays, and through a Poll object sized for a fixed number of
 * sockets per set. Pair builds a connected loopback pair by accepting from a short-lived listener,
 * so that one end can write and the other becomes readable. `objects()` turns a result array into
 * raw object pointers, so results compare by identity. The cases cover timeouts, a closed peer,
 * capacity limits, a close during a wait, rejected negative or NaN timeouts, and the timeout of
 * `waitForRead`.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "runtime/io/IoError.hpp"
#include "runtime/net/Poll.hpp"
#include "runtime/net/Socket.hpp"
#include "support/NetTestSupport.hpp"
#include "support/ThrownText.hpp"

using namespace rt;

namespace {

// A connected pair over 127.0.0.1.
struct Pair {
    Ref<Socket> a, b;
    Pair() {
        auto listener = make<Socket>();
        listener->bind(Dynamic(String("127.0.0.1")), 0);
        listener->listen(1);
        listener->setTimeout(5);
        a = make<Socket>();
        a->setTimeout(5);
        a->connect(Dynamic(String("127.0.0.1")), listener->host()->get("port").asInt());
        // The connect has already completed through the listen backlog, so this single-threaded
        // accept returns at once.
        b = listener->accept();
        b->setTimeout(5);
        // Closing the listener does not affect the accepted pair.
        listener->close();
    }
};

std::vector<Object*> objects(const Dynamic& list) {
    std::vector<Object*> out;
    for (const Dynamic& v : list.as<Array>()->items()) out.push_back(v.asObject());
    return out;
}

}  // namespace

// With nothing written, a 0.05 s select reports no readable socket. After `q.b` writes, only `q.a`
// is readable while both are writable, and others is empty because an empty array was passed for
// it.
TEST(SocketSelect, ReportsReadableWritableAndTimesOut) {
    Pair p, q;
    auto both = makeArray({Dynamic(p.a), Dynamic(q.a)});
    // Null write and others sets are accepted.
    Ref<Anon> idle = Socket::select(both, nullptr, nullptr, Dynamic(0.05));
    EXPECT_TRUE(objects(idle->get("read")).empty());

    q.b->write(String("x"));
    Ref<Anon> ready = Socket::select(both, both, makeArray(), Dynamic(1.0));
    EXPECT_EQ(objects(ready->get("read")), std::vector<Object*>{q.a.get()});
    EXPECT_EQ(objects(ready->get("write")).size(), 2u);
    EXPECT_TRUE(objects(ready->get("others")).empty());

    // A peer that has gone counts as readable: the read then reports the end.
    p.b->close();
    Ref<Anon> gone = Socket::select(makeArray({Dynamic(p.a)}), nullptr, nullptr, Dynamic(1.0));
    EXPECT_EQ(objects(gone->get("read")), std::vector<Object*>{p.a.get()});

    // A non-socket entry throws with its value in the message, so the call returns even though a
    // null timeout means no time limit.
    EXPECT_EQ(thrownText([&] { Socket::select(makeArray({Dynamic(1)}), nullptr, nullptr, Dynamic()); }),
              "Invalid socket in select: 1");
}

// `Poll(2)` takes at most two sockets per set. `prepare` fixes the read and write sets, and
// `events` waits and fills `readIndexes` and `writeIndexes` with positions in those sets. For
// example, `q.a` is at index 1 of reads, so once `q.b` writes, `readIndexes` holds 1.
TEST(Poll, ReadyIndexesAndCapacity) {
    Pair p, q, r;
    auto poll = make<Poll>(2);
    auto reads = makeArray({Dynamic(p.a), Dynamic(q.a)});
    poll->prepare(reads, makeArray({Dynamic(r.a)}));
    poll->events(Dynamic(0.05));
    EXPECT_EQ(poll->readIndexes->length(), 0u);
    // A fresh connection is writable at once, so `r.a` shows up in `writeIndexes` with no data
    // sent.
    EXPECT_EQ(poll->writeIndexes->length(), 1u);

    q.b->write(String("x"));
    poll->events(Dynamic(1.0));
    ASSERT_EQ(poll->readIndexes->length(), 1u);
    EXPECT_EQ(poll->readIndexes->get(0).asInt(), 1);

    // `poll()` given an array returns the ready sockets themselves, not their indexes.
    EXPECT_EQ(objects(Dynamic(poll->poll(reads, Dynamic(1.0)))), std::vector<Object*>{q.a.get()});

    auto three = makeArray({Dynamic(p.a), Dynamic(q.a), Dynamic(r.a)});
    // Three sockets exceed the capacity of 2 in either set.
    EXPECT_EQ(thrownText([&] { poll->poll(three, Dynamic(0.0)); }), "Too many sockets in poll");
    EXPECT_EQ(thrownText([&] { poll->prepare(nullptr, three); }), "Too many sockets in poll");
}

// A socket closed on another thread while poll waits is reported as ready, so the wait ends. The 5
// s limit bounds the run if the close comes first.
TEST(Poll, SocketClosedDuringPollIsReportedNotReused) {
    Pair p;
    auto poll = make<Poll>(1);
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the poll waits by then, most likely
        p.a->close();
    });
    Ref<Array> ready = poll->poll(makeArray({Dynamic(p.a)}), Dynamic(5.0));
    closer.join();
    EXPECT_EQ(ready->length(), 1u);
    EXPECT_FALSE(p.a->descriptor().isOpen());
}

// A number always bounds the wait: only null waits without limit. A socket is ready meanwhile,
// so a timeout that is let through returns at once instead of failing the check.
TEST(SocketSelect, ATimeoutBelowZeroOrNaNIsRefused) {
    Pair p;
    p.b->write(String("x"));
    auto reads = makeArray({Dynamic(p.a)});
    auto poll = make<Poll>(1);
    // Each case pairs a timeout with the way the message prints it; for example, -1.0/0.0 prints
    // as -Infinity. Select and `Poll::poll` must give the same text.
    const std::pair<double, const char*> cases[] = {
        {std::nan(""), "NaN"}, {-1.0, "-1"}, {-1.0 / 0.0, "-Infinity"}, {-0.001, "-0.001"}};
    for (const auto& [seconds, shown] : cases) {
        const std::string expected =
            std::string("Invalid timeout ") + shown + ": seconds, zero or more, or null to wait without limit";
        EXPECT_EQ(thrownText([&] { Socket::select(reads, nullptr, nullptr, Dynamic(seconds)); }), expected);
        EXPECT_EQ(thrownText([&] { poll->poll(reads, Dynamic(seconds)); }), expected);
    }
    // Positive infinity and zero are both accepted. The waiting data makes each call return at
    // once.
    EXPECT_EQ(objects(Socket::select(reads, nullptr, nullptr, Dynamic(1.0 / 0.0))->get("read")).size(), 1u);
    EXPECT_EQ(objects(Socket::select(reads, nullptr, nullptr, Dynamic(0.0))->get("read")).size(), 1u);
}

// waitForRead ends with Blocked when the socket's time limit passes. Should it not, the close from
// the other thread ends the wait, as something else.
TEST(SocketSelect, WaitForReadFollowsTheTimeout) {
    Pair p;
    p.a->setTimeout(0.05);
    std::promise<void> waited;
    // The closer waits up to 3 s on the promise. Setting the promise after `waitForRead` ends lets
    // the closer leave without closing, so the close happens only if the wait overruns.
    std::thread closer([&, done = waited.get_future()] {
        if (done.wait_for(std::chrono::seconds(3)) != std::future_status::ready) p.a->close();
    });
    // The thrown value is captured, not just its text, so its error kind can be checked.
    const Dynamic ended = nettest::thrownValue([&] { p.a->waitForRead(); });
    waited.set_value();
    closer.join();
    EXPECT_TRUE(io::isError(ended, io::ErrorKind::Blocked)) << toString(ended).str();
}
