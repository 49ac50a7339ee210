// One VM and several threads: the per-VM lock, stops from another thread, blocking host calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

#include "LuaTestSupport.hpp"
#include "runtime/core/Blocking.hpp"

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
    return fn(0, [&flag](rt::Args) { flag = true; return rt::Dynamic(); });
}

void waitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 1000 && !flag; ++i) std::this_thread::sleep_for(10ms);
}

TEST(LuaVmStop, EndsEndlessLoopsOnAnotherThread) {
    const char* loops[] = {
        "started() while true do end",
        "started() while true do pcall(function() while true do end end) end",
        "started() local t = {} local i = 0 while true do i = i + 1 t[i % 10] = i end",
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
    t.vm->setVars(rt::makeAnon({{"keep", fn(1, [kept](rt::Args a) { kept->push(rt::arg(a, 0)); return rt::Dynamic(); })}}));
    t.run("keep(bump)");
    rt::Dynamic bumpFromHost = kept->get(0);
    constexpr int kRounds = 2000;
    auto byName = [&] { for (int i = 0; i < kRounds; ++i) t.vm->call("bump", rt::makeArray()); };
    auto byReference = [&] { for (int i = 0; i < kRounds; ++i) rt::callFunction(bumpFromHost, std::vector<rt::Dynamic>{}); };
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

}  // namespace
