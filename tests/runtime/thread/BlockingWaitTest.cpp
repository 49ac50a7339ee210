#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "HeldNameService.hpp"
#include "runtime/core/Blocking.hpp"
#include "runtime/net/Host.hpp"
#include "runtime/net/Poll.hpp"
#include "runtime/net/Socket.hpp"
#include "runtime/thread/Deque.hpp"
#include "runtime/thread/Lock.hpp"
#include "runtime/thread/Mutex.hpp"
#include "runtime/thread/Sleep.hpp"
#include "runtime/thread/Thread.hpp"
#include "support/ThrownText.hpp"

using namespace rt;

namespace {

// Stands for a script VM's lock: held by the test thread while it makes a blocking call.
class FakeVmLock : public BlockingAware {
public:
    void enter() {
        lock.lock();
        ++depth_;
    }
    void leave() {
        --depth_;
        lock.unlock();
    }
    int releaseForBlocking() override {
        int depth = depth_;
        for (int i = 0; i < depth; ++i) leave();
        return depth;
    }
    void reacquireAfterBlocking(int depth) override {
        for (int i = 0; i < depth; ++i) enter();
    }
    bool tryReacquireAfterBlocking(int depth) override {
        if (depth > 0 && !lock.try_lock()) return false;
        for (int i = 1; i < depth; ++i) lock.lock();
        depth_ = depth;
        return true;
    }
    void addStopWaiter(StopWaiter& waiter) override {
        std::lock_guard<std::mutex> g(waitersLock_);
        waiters_.push_back(&waiter);
        if (stopped_) waiter.wake();
    }
    void removeStopWaiter(StopWaiter& waiter) override {
        std::lock_guard<std::mutex> g(waitersLock_);
        waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
    }
    void stop() {
        std::lock_guard<std::mutex> g(waitersLock_);
        stopped_ = true;
        for (StopWaiter* waiter : waiters_) waiter->wake();
    }
    std::recursive_mutex lock;

private:
    int depth_ = 0;
    std::mutex waitersLock_;
    std::vector<StopWaiter*> waiters_;
    bool stopped_ = false;
};

// Holds `vm` twice on the calling thread, as nested entries do.
struct HeldTwice {
    explicit HeldTwice(FakeVmLock& vm) : vm(vm), held((vm.enter(), vm.enter(), &vm)) {}
    // The lock is back at its old depth: after two leaves another thread can take it.
    bool backAtItsDepth() {
        vm.leave();
        vm.leave();
        bool free = false;
        std::thread([&] {
            free = vm.lock.try_lock();
            if (free) vm.lock.unlock();
        }).join();
        return free;
    }
    FakeVmLock& vm;
    HeldForBlocking held;
};

// Polls, so that a call that wrongly keeps the lock fails the test instead of hanging it.
bool enterWithin(FakeVmLock& vm, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!vm.lock.try_lock()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct BlockingCase {
    const char* what;
    std::function<void()> prepare;  // on the other thread, before the test thread blocks
    std::function<void()> block;  // on the test thread, holding the VM lock
    std::function<void()> unblock;  // on the other thread, once it got the VM lock
    std::function<void()> afterStop;  // on the other thread, once the wait ended by a stop
};

// One case per kind of wait; `sleepSeconds` is how long the sleep case sleeps.
struct Waits {
    explicit Waits(double sleepSeconds) {
        auto q = make<Deque>();
        auto m = make<Mutex>();
        auto l = make<Lock>();
        Ref<Thread> self = Thread::current();
        auto none = [] {};
        // A listening socket, and a connected pair whose far end writes nothing.
        auto listener = make<Socket>();
        listener->bind(Dynamic("127.0.0.1"), 0);
        listener->listen(4);
        const int port = listener->host()->get("port").asInt();
        auto near = make<Socket>();
        near->connect(Dynamic("127.0.0.1"), port);
        auto far = listener->accept();
        cases = {
            {"Deque.pop(true)", none, [q] { q->pop(true); }, [q] { q->add(1); }, none},
            {"Thread.readMessage(true)", none, [] { Thread::readMessage(true); }, [self] { self->sendMessage(1); },
             none},
            {"Mutex.acquire, contended", [m] { m->acquire(); },
             [m] {
                 m->acquire();
                 m->release();
             },
             [m] { m->release(); }, [m] { m->release(); }},
            {"Lock.wait", none, [l] { l->wait(Dynamic()); }, [l] { l->release(); }, none},
            {"sleep", none, [sleepSeconds] { rt::sleep(sleepSeconds); }, none, none},
            {"Socket.accept", none, [listener] { listener->accept(); },
             [port] { make<Socket>()->connect(Dynamic("127.0.0.1"), port); }, none},
            {"Socket read", none, [near] { near->input->readByte(); }, [far] { far->write(String("x")); }, none},
            // waits on several sockets at once, with and without a time limit
            {"Socket.select", none,
             [near, listener] {
                 Socket::select(makeArray({Dynamic(near), Dynamic(listener)}), nullptr, nullptr, Dynamic());
                 near->input->readByte();
             },
             [far] { far->write(String("x")); }, none},
            {"Poll.events", none,
             [near] {
                 auto poll = make<Poll>(1);
                 poll->prepare(makeArray({Dynamic(near)}), nullptr);
                 poll->events(Dynamic(3600.0));
                 near->input->readByte();
             },
             [far] { far->write(String("x")); }, none},
            // a name service that answers only when told (late, after a stop)
            {"Host look-up", [] { held_names::hold(); }, [] { make<Host>(String("vm.held")); },
             [] { held_names::answer(); }, [] { held_names::answer(); }},
        };
    }
    std::vector<BlockingCase> cases;
};

// Runs `body` on two threads and waits for both, at most a minute; false if they hang (then the
// threads are left behind so that the test fails instead of hanging).
template <class F>
bool bothEnd(F body) {
    auto one = std::async(std::launch::async, [&] { body(0); });
    auto two = std::async(std::launch::async, [&] { body(1); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    if (one.wait_until(deadline) == std::future_status::ready && two.wait_until(deadline) == std::future_status::ready)
        return true;
    new auto(std::move(one));  // a future of std::async would join in its destructor
    new auto(std::move(two));
    return false;
}

}  // namespace

// Each blocking call must release the VM lock while it waits, or the other thread could not
// enter the VM to wake it.
TEST(BlockingWaits, LetGoOfTheVmLock) {
    for (const BlockingCase& c : Waits(0.05).cases) {
        FakeVmLock vm;
        HeldTwice held(vm);  // both levels must go and come back
        // Plain C++ signalling: a runtime wait would release the VM lock itself.
        std::promise<void> ready;
        bool otherEntered = false;
        std::thread other([&] {
            c.prepare();
            ready.set_value();
            otherEntered = enterWithin(vm, std::chrono::seconds(10));
            if (otherEntered) vm.lock.unlock();
            c.unblock();
        });
        ready.get_future().wait();
        c.block();
        other.join();
        EXPECT_TRUE(otherEntered) << c.what;
        EXPECT_TRUE(held.backAtItsDepth()) << c.what;
    }
}

// The stop of a VM the waiting thread holds ends each wait at once with the stop error, whether
// it comes while the thread waits or came before; the lock is back afterwards.
TEST(BlockingWaits, EndWithTheStopErrorWhenAHeldVmStops) {
    for (bool stopFirst : {false, true}) {
        for (const BlockingCase& c : Waits(3600).cases) {
            const std::string what = std::string(c.what) + (stopFirst ? ", stopped before" : ", stopped while waiting");
            FakeVmLock vm;
            HeldTwice held(vm);
            if (stopFirst) vm.stop();
            std::promise<void> ready, blocked;
            std::thread other([&] {
                c.prepare();
                ready.set_value();
                if (!stopFirst) {
                    if (enterWithin(vm, std::chrono::seconds(10))) vm.lock.unlock();
                    vm.stop();
                }
                blocked.get_future().wait();
                c.afterStop();
            });
            ready.get_future().wait();
            std::string error = thrownText(c.block);
            blocked.set_value();
            other.join();
            EXPECT_EQ(error, "Lua VM stopped") << what;
            EXPECT_TRUE(held.backAtItsDepth()) << what;
        }
    }
}

// A connect to a name the service holds ends when another thread closes its socket or gives its
// connection up, while the look-up waits or before it starts.
TEST(BlockingWaits, AConnectLookingUpANameEndsWhenItsSocketIsGivenUp) {
    for (bool closes : {true, false})
        for (bool before : {false, true}) {
            const std::string what =
                std::string(closes ? "close" : "abandonConnection") + (before ? " before" : " while waiting");
            held_names::hold();
            auto socket = make<Socket>();
            auto giveUp = [&] { closes ? socket->close() : socket->abandonConnection(); };
            if (before) giveUp();
            std::thread other([&] {
                if (before) return;
                EXPECT_TRUE(held_names::waitForWaiting(1, std::chrono::seconds(10))) << what;
                giveUp();
            });
            // Without a time limit: a look-up left waiting holds the test until it is answered.
            const std::string error = thrownText([&] { socket->connect(Dynamic(String("given-up.held")), 80); });
            other.join();
            held_names::answer();
            EXPECT_TRUE(held_names::waitForWaiting(0, std::chrono::seconds(10)))
                << what;  // none left for the next hold
            EXPECT_NE(error, "<nothing thrown>") << what;
        }
}

// Two threads, each holding one VM and waiting for the other's, as calls from each VM into the
// other do: neither keeps what it holds while it waits, and taking both back never deadlocks.
TEST(BlockingWaits, WaitingForAnotherVmNeverDeadlocks) {
    FakeVmLock vms[2];
    EXPECT_TRUE(bothEnd([&](int side) {
        FakeVmLock& mine = vms[side];
        FakeVmLock& theirs = vms[1 - side];
        mine.enter();
        HeldForBlocking held(&mine);
        for (int i = 0; i < 1000; ++i) {
            { BlockingRegion waiting(theirs); }
            theirs.leave();
        }
        mine.leave();
    }));
}
