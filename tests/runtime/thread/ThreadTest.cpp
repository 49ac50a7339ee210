#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "runtime/core/Trace.hpp"
#include "runtime/thread/Thread.hpp"
#include "support/ThrownText.hpp"

using namespace rt;

namespace {

// Collects traced values for the life of the object.
class TraceCapture {
public:
    TraceCapture() {
        previous_ = setTrace([this](const Dynamic& v, const PosInfos*) {
            std::lock_guard<std::mutex> g(lock_);  // notified under the lock: the waiter may destroy us next
            lines_.push_back(toString(v).str());
            added_.notify_all();
        });
    }
    ~TraceCapture() { setTrace(previous_); }
    // The lines traced so far, once there are `count` of them (or after ten seconds).
    std::vector<std::string> waitFor(size_t count) {
        std::unique_lock<std::mutex> g(lock_);
        added_.wait_for(g, std::chrono::seconds(10), [&] { return lines_.size() >= count; });
        return lines_;
    }

private:
    TraceFunction previous_;
    std::mutex lock_;
    std::condition_variable added_;
    std::vector<std::string> lines_;
};

}  // namespace

TEST(Thread, MessagesTravelBothWays) {
    Ref<Thread> main = Thread::current();
    EXPECT_EQ(Thread::current(), main) << "one Thread object per thread";

    // The worker doubles what it reads until it reads null, answering on the main queue.
    auto worker = Thread::create(makeFunction(0, [main](Args) {
        for (;;) {
            Dynamic v = Thread::readMessage(true);
            if (v.isNull()) return Dynamic();
            main->sendMessage(Dynamic(v.asInt() * 2));
        }
    }));
    ASSERT_NE(worker, main);
    for (int i = 1; i <= 100; ++i) worker->sendMessage(i);
    worker->sendMessage(Dynamic());
    for (int i = 1; i <= 100; ++i) ASSERT_EQ(Thread::readMessage(true), Dynamic(i * 2)) << "in order";
    EXPECT_TRUE(Thread::readMessage(false).isNull());
}

TEST(Thread, CurrentInsideACreatedThreadIsThatThread) {
    Ref<Thread> main = Thread::current();
    Ref<Thread> created = Thread::create(makeFunction(0, [main](Args) {
        main->sendMessage(Dynamic(Thread::current()));
        return Dynamic();
    }));
    EXPECT_EQ(Thread::readMessage(true), Dynamic(created));
}

TEST(Thread, AFailureInsideIsTracedNotFatal) {
    TraceCapture capture;
    Thread::create(makeFunction(0, [](Args) -> Dynamic { throwError(String("boom in thread")); }));
    auto lines = capture.waitFor(1);
    Thread::start([] { throw std::runtime_error("plain C++ failure"); });
    lines = capture.waitFor(2);
    EXPECT_EQ(lines, (std::vector<std::string>{"boom in thread", "plain C++ failure"}));
    EXPECT_EQ(thrownText([] { Thread::create(3); }), "Invalid call: 3 is not a function");
}

TEST(Thread, IsReachableByName) {
    Class* c = Class::resolve("sys.thread.Thread");
    ASSERT_NE(c, nullptr);
    Dynamic self = rt::callMethod(Dynamic(c), String("current"), {});
    EXPECT_EQ(self, Dynamic(Thread::current()));
    const Dynamic msg[] = {"hello"};
    rt::callMethod(self, String("sendMessage"), Args(msg));
    const Dynamic noBlock[] = {false};
    EXPECT_EQ(rt::callMethod(Dynamic(c), String("readMessage"), Args(noBlock)), Dynamic("hello"));
}

namespace {

// Tells when it goes.
class GoneSignal : public Object {
public:
    GoneSignal(std::mutex& lock, std::condition_variable& changed, bool& gone)
        : lock_(lock), changed_(changed), gone_(gone) {}
    ~GoneSignal() override {
        std::lock_guard<std::mutex> g(lock_);
        gone_ = true;
        changed_.notify_all();
    }

private:
    std::mutex& lock_;
    std::condition_variable& changed_;
    bool& gone_;
};

}  // namespace

// Nobody reads the queue of a thread that has ended: what waits there goes with the end, and
// what is sent later is dropped, so a sender that goes on piles nothing up.
TEST(Thread, AnEndedThreadKeepsNoMessages) {
    std::mutex lock;
    std::condition_variable changed;
    bool gone = false;
    Ref<Thread> worker = Thread::start([] { Thread::readMessage(true); });
    worker->sendMessage(Dynamic(1));
    worker->sendMessage(Dynamic(make<GoneSignal>(lock, changed, gone)));
    {
        std::unique_lock<std::mutex> g(lock);
        ASSERT_TRUE(changed.wait_for(g, std::chrono::seconds(10), [&] { return gone; }))
            << "the waiting message stayed";
    }
    for (int i = 0; i < 100; ++i) worker->sendMessage(Dynamic(i));
    EXPECT_EQ(worker->messages().size(), 0u);
}

// A queue holds at most maxQueuedMessages: the send past it fails and keeps nothing, a read makes
// room again, and the host's own messages (a session's end waking its thread) always go in.
TEST(Thread, AFullQueueRefusesTheNextSend) {
    Ref<Thread> self = Thread::current();
    self->set_maxQueuedMessages(3);
    for (int i = 0; i < 3; ++i) self->sendMessage(Dynamic(i));
    const std::string refused = thrownText([&] { self->sendMessage(Dynamic(3)); });
    EXPECT_NE(refused.find("queue is full (3 messages"), std::string::npos) << refused;
    EXPECT_NE(refused.find("maxQueuedMessages"), std::string::npos) << refused;
    EXPECT_EQ(self->messages().size(), 3u);
    EXPECT_EQ(Thread::readMessage(false).asInt(), 0);
    self->sendMessage(Dynamic(3));
    self->post(Dynamic());
    EXPECT_EQ(self->messages().size(), 4u);
    self->set_maxQueuedMessages(0);  // none
    for (int i = 0; i < 10; ++i) self->sendMessage(Dynamic(i));
    EXPECT_EQ(self->messages().size(), 14u);
    self->messages().clear();
    self->set_maxQueuedMessages(Thread::kDefaultMaxQueuedMessages);
}
