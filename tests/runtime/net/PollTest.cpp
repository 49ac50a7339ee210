#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/ThrownText.hpp"
#include "support/NetTestSupport.hpp"
#include "runtime/net/Poll.hpp"
#include "runtime/net/Socket.hpp"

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
        b = listener->accept();
        b->setTimeout(5);
        listener->close();
    }
};

std::vector<Object*> objects(const Dynamic& list) {
    std::vector<Object*> out;
    for (const Dynamic& v : list.as<Array>()->items()) out.push_back(v.asObject());
    return out;
}

}  // namespace

TEST(SocketSelect, ReportsReadableWritableAndTimesOut) {
    Pair p, q;
    auto both = makeArray({Dynamic(p.a), Dynamic(q.a)});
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

    EXPECT_EQ(thrownText([&] { Socket::select(makeArray({Dynamic(1)}), nullptr, nullptr, Dynamic()); }),
              "Invalid socket in select: 1");
}

TEST(Poll, ReadyIndexesAndCapacity) {
    Pair p, q, r;
    auto poll = make<Poll>(2);
    auto reads = makeArray({Dynamic(p.a), Dynamic(q.a)});
    poll->prepare(reads, makeArray({Dynamic(r.a)}));
    poll->events(Dynamic(0.05));
    EXPECT_EQ(poll->readIndexes->length(), 0u);
    EXPECT_EQ(poll->writeIndexes->length(), 1u);

    q.b->write(String("x"));
    poll->events(Dynamic(1.0));
    ASSERT_EQ(poll->readIndexes->length(), 1u);
    EXPECT_EQ(poll->readIndexes->get(0).asInt(), 1);

    EXPECT_EQ(objects(Dynamic(poll->poll(reads, Dynamic(1.0)))), std::vector<Object*>{q.a.get()});

    auto three = makeArray({Dynamic(p.a), Dynamic(q.a), Dynamic(r.a)});
    EXPECT_EQ(thrownText([&] { poll->poll(three, Dynamic(0.0)); }), "Too many sockets in poll");
    EXPECT_EQ(thrownText([&] { poll->prepare(nullptr, three); }), "Too many sockets in poll");
}

TEST(Poll, SocketClosedDuringPollIsReportedNotReused) {
    Pair p;
    auto poll = make<Poll>(1);
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        p.a->close();
    });
    Ref<Array> ready = poll->poll(makeArray({Dynamic(p.a)}), Dynamic(5.0));
    closer.join();
    EXPECT_EQ(ready->length(), 1u);
    EXPECT_FALSE(p.a->descriptor().isOpen());
}
