#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "runtime/core/Blocking.hpp"
#include "runtime/thread/Deque.hpp"
#include "runtime/thread/Lock.hpp"
#include "runtime/thread/Mutex.hpp"
#include "runtime/thread/Sleep.hpp"
#include "runtime/thread/Thread.hpp"

using namespace rt;

namespace {

// Stands for a script VM's lock: held by the test thread while it makes a blocking call.
class FakeVmLock : public BlockingAware {
public:
    void enter() { lock.lock(); ++depth_; }
    void leave() { --depth_; lock.unlock(); }
    int releaseForBlocking() override {
        int depth = depth_;
        for (int i = 0; i < depth; ++i) leave();
        return depth;
    }
    void reacquireAfterBlocking(int depth) override {
        for (int i = 0; i < depth; ++i) enter();
    }
    std::recursive_mutex lock;

private:
    int depth_ = 0;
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
    std::function<void()> block;    // on the test thread, holding the VM lock
    std::function<void()> unblock;  // on the other thread, once it got the VM lock
};

}  // namespace

// Each blocking call must let go of the VM lock while it waits, or the other thread could not
// enter the VM to wake it.
TEST(BlockingWaits, LetGoOfTheVmLock) {
    auto q = make<Deque>();
    auto m = make<Mutex>();
    auto l = make<Lock>();
    Ref<Thread> self = Thread::current();
    const BlockingCase cases[] = {
        {"Deque.pop(true)", [] {}, [q] { q->pop(true); }, [q] { q->add(1); }},
        {"Thread.readMessage(true)", [] {}, [] { Thread::readMessage(true); }, [self] { self->sendMessage(1); }},
        {"Mutex.acquire, contended", [m] { m->acquire(); }, [m] { m->acquire(); m->release(); }, [m] { m->release(); }},
        {"Lock.wait", [] {}, [l] { l->wait(Dynamic()); }, [l] { l->release(); }},
        {"sleep", [] {}, [] { rt::sleep(0.05); }, [] {}},
    };
    for (const BlockingCase& c : cases) {
        FakeVmLock vm;
        vm.enter();
        vm.enter();  // held twice: both levels must go and come back
        HeldForBlocking held(&vm);
        // Plain C++ signalling: a runtime wait would let go of the VM lock itself.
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
        // The lock is back, at its old depth.
        vm.leave();
        vm.leave();
        bool freeAfter = false;
        std::thread([&] { freeAfter = vm.lock.try_lock(); if (freeAfter) vm.lock.unlock(); }).join();
        EXPECT_TRUE(freeAfter) << c.what;
    }
}
