// The trace compiler runs in every VM, and a stop from another thread still ends compiled loops
// (LuaJIT is built so that compiled code tests the hook mask); VMs live on LuaJIT's own heap.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "LuaTestSupport.hpp"

using namespace luatest;
using namespace std::chrono_literals;

namespace {

TEST(LuaJitCompiler, OnInAVmThatNeverLoadedTheJitLibrary) {
    TestVm t;
    EXPECT_TRUE(rt::equals(t.run("return jit == nil"), true)) << "only loaded libraries are visible";
    t.run("local s = 0 for i = 1, 1000 do s = s + i end");
    t.vm->loadLibs(rt::makeArray({"jit"}));
    EXPECT_TRUE(rt::equals(t.run("return jit.status()"), true));
    // The loop above ran before "jit" was loaded, and still became a trace.
    EXPECT_TRUE(rt::equals(t.run("return require('jit.util').traceinfo(1) ~= nil"), true));
    EXPECT_TRUE(t.errors.messages().empty()) << t.errors.messages()[0];
}

// Runs `script` on another thread and stops the VM when it has not ended within a bound far
// above its run time, so a loop that never ends fails the test instead of hanging it.
rt::Dynamic runBounded(TestVm& t, const std::string& script) {
    auto result = std::async(std::launch::async, [&] { return t.run(script); });
    if (result.wait_for(10s) != std::future_status::ready) t.vm->terminate();
    return result.get();
}

TEST(LuaJitCompiler, CompiledTableTraversalsEnd) {
    TestVm t;
    // Big enough for the traversal to become a trace of its own.
    rt::Dynamic counted = runBounded(t,
                                     "local t = {} for i = 1, 1000 do t['k' .. i] = i end "
                                     "local n, sum = 0, 0 for k, v in pairs(t) do n = n + 1 sum = sum + v end "
                                     "local m = 0 for k in next, t do m = m + 1 end "
                                     "return n .. ' ' .. sum .. ' ' .. m");
    EXPECT_TRUE(rt::equals(counted, "1000 500500 1000")) << rt::toString(counted).str();
}

TEST(LuaJitHeap, FinalizersThatCallTheHostWhileTheStateCloses) {
    // The state closes on LuaJIT's heap again, and its finalizers still find their VM.
    TestVm t;
    std::atomic<int> pings{0};
    t.vm->setVars(rt::makeAnon({{"ping", fn(0, [&](rt::Args) {
                                     ++pings;
                                     return rt::Dynamic();
                                 })}}));
    t.run(
        "keep = {} for i = 1, 3 do local p = newproxy(true) getmetatable(p).__gc = function() ping() end "
        "keep[i] = p end");
    t.vm->terminate();
    EXPECT_EQ(pings.load(), 0) << "a stopped VM runs no host code";
    EXPECT_TRUE(t.errors.messages().empty()) << t.errors.messages()[0];
}

// A script on a thread of its own, stopped from the test's thread.
class StoppedScript {
public:
    explicit StoppedScript(TestVm& t) : t_(t) {
        t_.vm->setVars(rt::makeAnon({
            {"started", fn(0,
                           [this](rt::Args) {
                               started_.set_value();
                               return rt::Dynamic();
                           })},
            {"host", fn(1, [](rt::Args a) { return rt::arg(a, 0); })},
        }));
    }

    // Runs `script`, which calls started() once warm; stops the VM a little later, so the loop
    // is compiled by then. True when the script ends within a bound far above a stop's latency.
    bool endsAfterStop(const std::string& script) {
        std::thread thread([&] {
            result_ = t_.run(script);
            ended_.set_value();
        });
        std::future<void> ended = ended_.get_future();
        if (started_.get_future().wait_for(10s) != std::future_status::ready) {
            thread.detach();
            return false;
        }
        std::this_thread::sleep_for(20ms);  // the warm loop runs compiled meanwhile
        t_.vm->terminate();
        if (ended.wait_for(10s) != std::future_status::ready) {
            thread.detach();  // leaked, so the test fails instead of hanging
            return false;
        }
        thread.join();
        return true;
    }

    const rt::Dynamic& result() const { return result_; }

private:
    TestVm& t_;
    std::promise<void> started_, ended_;
    rt::Dynamic result_ = 1;
};

TEST(LuaJitStop, EndsCompiledLoopsOnAnotherThread) {
    const char* warm = "for i = 1, 1000 do end started() ";
    const char* loops[] = {
        "while true do end",
        "local x = 0 for i = 1, 1e15 do x = x + i * 0.5 end",
        "local s = 0 while true do s = s + math.sin(s) end",
        "local function f(x) return x + 1 end local n = 0 while true do n = f(n) end",
        "local n = 0 while true do n = host(n) + 1 end",
        "local t = {} for i = 1, 100 do t['k' .. i] = i end while true do for k in pairs(t) do end end",
        // finalizers, which run with the script's hooks off
        "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil collectgarbage()",
        "local p = newproxy(true) getmetatable(p).__gc = function() while true do pcall(function() while true do end "
        "end) end end "
        "p = nil collectgarbage()",
    };
    for (const char* loop : loops) {
        TestVm t;
        StoppedScript script(t);
        ASSERT_TRUE(script.endsAfterStop(std::string(warm) + loop)) << "the loop did not end: " << loop;
        EXPECT_TRUE(script.result().isNull()) << loop;
        EXPECT_TRUE(t.errors.messages().empty()) << loop << ": " << t.errors.messages()[0];
    }
}

// A stop that closes the state at once still ends a finalizer of the script's that never ends.
TEST(LuaJitStop, EndsAFinalizerThatNeverEndsWhileTheStateCloses) {
    TestVm t;
    t.run("held = newproxy(true) getmetatable(held).__gc = function() while true do end end");
    auto closed = std::async(std::launch::async, [&] { t.vm->terminate(); });
    if (closed.wait_for(10s) != std::future_status::ready) {
        new std::future<void>(std::move(closed));  // left running, so the test fails instead of hanging
        FAIL() << "the close did not end";
    }
    EXPECT_TRUE(t.errors.messages().empty()) << t.errors.messages()[0];
}

}  // namespace
