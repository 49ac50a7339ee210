// One VM and several threads: the per-VM lock, stops from another thread, blocking host calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <string>
#include <thread>

#include "LuaTestSupport.hpp"
#include "runtime/core/Blocking.hpp"
#include "runtime/thread/Deque.hpp"
#include "runtime/thread/Lock.hpp"
#include "runtime/thread/Mutex.hpp"
#include "runtime/thread/Sleep.hpp"
#include "runtime/thread/Thread.hpp"
#include "support/WaitUntil.hpp"

using namespace luatest;
using namespace std::chrono_literals;

namespace {

// Runs `body` on a thread of its own; joins it if it ends within the timeout, else gives up
// (and leaks the thread) so the test fails instead of hanging.
bool runsToEnd(std::thread& thread, std::future<void>& done, std::chrono::seconds timeout) {
    if (done.wait_for(timeout) != std::future_status::ready) {
        thread.detach();
        return false;
    }
    thread.join();
    return true;
}

struct Latch {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    void release() {
        std::lock_guard<std::mutex> g(lock);
        open = true;
        changed.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return open; });
    }
};

rt::Dynamic signal(std::atomic<bool>& flag) {
    return fn(0, [&flag](rt::Args) {
        flag = true;
        return rt::Dynamic();
    });
}

void waitFor(const std::atomic<bool>& flag) {
    testsupport::waitUntil([&] { return flag.load(); }, 10s, "the host function to start");
}

TEST(LuaVmStop, EndsEndlessLoopsOnAnotherThread) {
    const char* loops[] = {
        "started() while true do end",
        "started() while true do pcall(function() while true do end end) end",
        "started() local t = {} local i = 0 while true do i = i + 1 t[i % 10] = i end",
        // A script may not take the stop hook away.
        "started() while true do debug.sethook() end",
        "started() while true do pcall(debug.sethook, function() end, '', 1000) end",
    };
    for (const char* loop : loops) {
        TestVm t;
        std::atomic<bool> started{false};
        t.vm->setVars(rt::makeAnon({{"started", signal(started)}}));
        std::promise<void> finished;
        std::future<void> done = finished.get_future();
        rt::Dynamic result = 1;
        std::thread script([&] {
            result = t.run(loop);
            finished.set_value();
        });
        waitFor(started);
        ASSERT_TRUE(started) << loop;
        auto before = std::chrono::steady_clock::now();
        t.vm->terminate();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "the stop waited: " << loop;
        ASSERT_TRUE(runsToEnd(script, done, 20s)) << "the loop did not end: " << loop;
        EXPECT_TRUE(result.isNull());
        EXPECT_TRUE(t.errors.messages().empty()) << t.errors.messages()[0];
    }
}

TEST(LuaVmStop, StopWhileTheScriptBlocksInTheHost) {
    TestVm t;
    std::atomic<bool> started{false};
    Latch latch;
    auto block = fn(0, [&](rt::Args) {
        started = true;
        rt::BlockingRegion region;
        latch.wait();
        return rt::Dynamic();
    });
    t.vm->setVars(rt::makeAnon({{"block", block}}));
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread script([&] {
        t.run("block() while true do end");
        finished.set_value();
    });
    waitFor(started);
    t.vm->terminate();  // the lock is free meanwhile, but the blocked script is still inside
    latch.release();
    ASSERT_TRUE(runsToEnd(script, done, 20s));
    EXPECT_TRUE(t.errors.messages().empty());
}

TEST(LuaVmLock, ConcurrentCallsStayConsistent) {
    TestVm t;
    t.run("counter = 0 function bump() local v = counter for i = 1, 50 do end counter = v + 1 end");
    auto kept = rt::makeArray();
    t.vm->setVars(rt::makeAnon({{"keep", fn(1, [kept](rt::Args a) {
                                     kept->push(rt::arg(a, 0));
                                     return rt::Dynamic();
                                 })}}));
    t.run("keep(bump)");
    rt::Dynamic bumpFromHost = kept->get(0);
    constexpr int kRounds = 2000;
    auto byName = [&] {
        for (int i = 0; i < kRounds; ++i) t.vm->call("bump", rt::makeArray());
    };
    auto byReference = [&] {
        for (int i = 0; i < kRounds; ++i) rt::callFunction(bumpFromHost, std::vector<rt::Dynamic>{});
    };
    std::thread a(byName), b(byReference), c(byName);
    a.join();
    b.join();
    c.join();
    EXPECT_TRUE(rt::equals(t.run("return counter"), 3 * kRounds));
    EXPECT_TRUE(t.errors.messages().empty());
}

TEST(LuaVmLock, BlockingHostCallLetsOtherThreadsIn) {
    TestVm t;
    std::atomic<bool> started{false};
    Latch latch;
    t.vm->setVars(rt::makeAnon({{"block", fn(0, [&](rt::Args) {
                                     started = true;
                                     rt::BlockingRegion region;
                                     latch.wait();
                                     return rt::Dynamic("unblocked");
                                 })}}));
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    rt::Dynamic result;
    std::thread script([&] {
        result = t.run("local before = 'kept' local r = block() return before .. ' ' .. r .. ' ' .. other");
        finished.set_value();
    });
    waitFor(started);
    // Enters the VM while the script thread waits inside it.
    t.run("other = 'seen'");
    latch.release();
    ASSERT_TRUE(runsToEnd(script, done, 20s));
    EXPECT_TRUE(rt::equals(result, "kept unblocked seen")) << rt::toString(result).str();
}

// A host function that waits, with the VM released, until the latch opens.
rt::Dynamic waitingOn(Latch& latch, std::atomic<bool>& started) {
    return fn(0, [&](rt::Args) {
        started = true;
        rt::BlockingRegion region;
        latch.wait();
        return rt::Dynamic();
    });
}

// Keeps each message the error handler receives with the thread that got it.
struct ErrorsByThread {
    rt::Dynamic handler() {
        return fn(1, [this](rt::Args a) {
            std::lock_guard<std::mutex> g(lock);
            seen.emplace_back(std::this_thread::get_id(), rt::toString(rt::arg(a, 0)).str());
            return rt::Dynamic();
        });
    }
    std::mutex lock;
    std::vector<std::pair<std::thread::id, std::string>> seen;
};

// T waits inside the VM, U enters (and enters again from a host call) and waits too, T wakes
// first: each returns into its own frames, and U's error after its wait reaches U.
TEST(LuaVmLock, InterleavedEntriesKeepTheirOwnFrames) {
    ErrorsByThread errors;
    auto vm = rt::make<LuaJIT>(errors.handler());
    vm->loadLibs(rt::makeArray({"base", "string"}));
    Latch latchT, latchU;
    std::atomic<bool> startedT{false}, startedU{false};
    auto nested = fn(0, [&vm](rt::Args) { return vm->execute("local x = 'n' return x", "nested"); });
    vm->setVars(rt::makeAnon(
        {{"waitT", waitingOn(latchT, startedT)}, {"waitU", waitingOn(latchU, startedU)}, {"nested", nested}}));
    rt::Dynamic resultT, resultU = 1;
    std::thread::id threadU;
    std::promise<void> finishedT, finishedU;
    std::future<void> doneT = finishedT.get_future(), doneU = finishedU.get_future();
    std::thread t([&] {
        resultT = vm->execute("local a, b = 'T1', 'T2' waitT() return a .. b .. '!'", "t");
        finishedT.set_value();
    });
    waitFor(startedT);
    std::thread u([&] {
        threadU = std::this_thread::get_id();
        resultU =
            vm->execute("local a, b, c = 'u1', 'u2', nested() waitU() error('U failed: ' .. a .. b .. c, 0)", "u");
        finishedU.set_value();
    });
    waitFor(startedU);
    ASSERT_TRUE(startedT && startedU);
    latchT.release();
    ASSERT_TRUE(runsToEnd(t, doneT, 20s));
    EXPECT_TRUE(rt::equals(resultT, "T1T2!")) << rt::toString(resultT).str();
    latchU.release();
    ASSERT_TRUE(runsToEnd(u, doneU, 20s));
    EXPECT_TRUE(resultU.isNull()) << rt::toString(resultU).str();
    ASSERT_EQ(errors.seen.size(), 1u);
    EXPECT_EQ(errors.seen[0].first, threadU);
    EXPECT_EQ(errors.seen[0].second, "U failed: u1u2n");
    // The VM goes on, on any thread.
    EXPECT_TRUE(rt::equals(vm->execute("return 'after'", "after"), "after"));
}

// Thread 1 inside VM A calls a function of VM B while thread 2 inside B calls one of A.
TEST(LuaVmLock, CallsBetweenTwoVmsFromTwoThreadsNeverDeadlock) {
    TestVm vms[2];
    rt::Dynamic plusOne[2];
    for (TestVm& t : vms) t.run("function plusOne(n) return n + 1 end");
    for (int i = 0; i < 2; ++i) plusOne[i] = vms[i].run("return plusOne");
    for (int i = 0; i < 2; ++i) {
        vms[i].vm->setVars(rt::makeAnon({{"other", plusOne[1 - i]}}));
        vms[i].run("function cross(n) return other(n) * 2 end");
    }
    constexpr int kRounds = 1000;
    std::atomic<int> right{0};
    std::promise<void> finished[2];
    std::future<void> done[2] = {finished[0].get_future(), finished[1].get_future()};
    std::thread threads[2];
    for (int side = 0; side < 2; ++side)
        threads[side] = std::thread([&, side] {
            for (int i = 0; i < kRounds; ++i)
                if (rt::equals(vms[side].vm->call("cross", rt::makeArray({i})), 2 * (i + 1))) ++right;
            finished[side].set_value();
        });
    ASSERT_TRUE(runsToEnd(threads[0], done[0], 60s));
    ASSERT_TRUE(runsToEnd(threads[1], done[1], 60s));
    EXPECT_EQ(right, 2 * kRounds);
    for (TestVm& t : vms) EXPECT_TRUE(t.errors.messages().empty());
}

// A stopped VM's blocking waits end at once: a stop during shutdown never waits for a message.
TEST(LuaVmStop, EndsTheBlockingWaitsOfTheScript) {
    const char* waits[] = {
        "started() queue:pop(true)", "started() readMessage()",
        "started() lock:wait()",     "started() mutex:acquire()",
        "started() sleep(3600)",     "started() while true do pcall(queue.pop, queue, true) end",
    };
    auto mutex = rt::make<rt::Mutex>();
    mutex->acquire();  // held by the test thread: the script's acquire waits
    for (const char* wait : waits) {
        TestVm t;
        std::atomic<bool> started{false};
        t.vm->setVars(rt::makeAnon({
            {"started", signal(started)},
            {"queue", rt::make<rt::Deque>()},
            {"lock", rt::make<rt::Lock>()},
            {"mutex", mutex},
            {"readMessage", fn(0, [](rt::Args) { return rt::Thread::readMessage(true); })},
            {"sleep", fn(1,
                         [](rt::Args a) {
                             rt::sleep(rt::arg(a, 0).asFloat());
                             return rt::Dynamic();
                         })},
        }));
        std::promise<void> finished;
        std::future<void> done = finished.get_future();
        rt::Dynamic result = 1;
        std::thread script([&] {
            result = t.run(wait);
            finished.set_value();
        });
        waitFor(started);
        ASSERT_TRUE(started) << wait;
        std::this_thread::sleep_for(10ms);  // most likely waiting by now; a stop before the wait counts too
        t.vm->terminate();
        ASSERT_TRUE(runsToEnd(script, done, 20s)) << "the wait did not end: " << wait;
        EXPECT_TRUE(result.isNull()) << wait;
        EXPECT_TRUE(t.errors.messages().empty()) << wait << ": " << t.errors.messages()[0];
    }
    mutex->release();
}

// The handler may take locks that come before the VM's (the session manager's): it runs with no
// VM lock held, also when the failing call is nested in another entry of the same VM.
TEST(LuaVmLock, ErrorHandlerRunsOutsideTheVm) {
    rt::Ref<LuaJIT> vm;
    std::vector<std::string> handled;
    int otherGotIn = 0;
    // Joined at the end: each holds a reference to the VM until its thread is over.
    std::vector<std::thread> others;
    auto handler = fn(1, [&](rt::Args a) {
        handled.push_back(rt::toString(rt::arg(a, 0)).str());
        auto other =
            std::make_shared<std::packaged_task<void()>>([vm = vm] { vm->execute("entered = true", "other"); });
        std::future<void> entered = other->get_future();
        others.emplace_back([other] { (*other)(); });
        if (entered.wait_for(10s) == std::future_status::ready) ++otherGotIn;
        return rt::Dynamic();
    });
    vm = rt::make<LuaJIT>(handler);
    vm->loadLibs(rt::makeArray({"base"}));
    vm->setVars(rt::makeAnon({{"nested", fn(0, [&](rt::Args) { return vm->execute("error('inner', 0)", "inner"); })}}));
    EXPECT_TRUE(vm->execute("error('plain', 0)", "plain").isNull());
    EXPECT_TRUE(rt::equals(vm->execute("nested() return 'outer'", "outer"), "outer"));
    EXPECT_EQ(handled, (std::vector<std::string>{"plain", "inner"}));
    EXPECT_EQ(otherGotIn, 2);
    for (std::thread& other : others) other.join();
}

}  // namespace
