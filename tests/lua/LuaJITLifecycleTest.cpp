// The binding's error path and termination.
#include <gtest/gtest.h>

#include "LuaTestSupport.hpp"
#include "runtime/core/Error.hpp"
#include "support/ThrownText.hpp"

using namespace luatest;

namespace {

// Returns a host function that ignores its arguments and throws `value` as is, so a test can check
// the identity of the thrown value as well as its text.
rt::Dynamic thrower(rt::Dynamic value) {
    return fn(0, [value](rt::Args) -> rt::Dynamic { rt::throwValue(value); });
}

TEST(LuaJITErrors, LuaErrorsReachTheErrorHandlerWithTheirPosition) {
    TestVm t;
    // Both fail, so each gives null and sends one message to the handler.
    EXPECT_TRUE(t.run("local x = 1\nerror('boom')").isNull());
    EXPECT_TRUE(t.run("this is not lua").isNull());
    auto messages = t.errors.messages();
    ASSERT_EQ(messages.size(), 2u);
    // The chunk is named "test", and error() is on the chunk's second line.
    EXPECT_EQ(messages[0], "test:2: boom");
    // Only the position is checked; the rest of the syntax error's text is left open.
    EXPECT_NE(messages[1].find("test:1:"), std::string::npos) << messages[1];
    EXPECT_TRUE(rt::equals(t.run("return 1 + 1"), 2));  // the VM goes on
}

TEST(LuaJITErrors, HostErrorUnderExecuteGivesNullAndReachesTheHandler) {
    TestVm t;
    t.vm->setVars(rt::makeAnon({{"fail", thrower("host failure")}}));
    EXPECT_TRUE(t.run("fail() return 1").isNull());
    // at the script line that made the call, as Lua's own error("...") reads
    EXPECT_EQ(t.errors.messages(), std::vector<std::string>{"test:1: host failure"});
    // Lua code may catch it like any Lua error; called by pcall itself, no script line called it.
    EXPECT_TRUE(rt::equals(t.run("local ok, e = pcall(fail) return e"), "host failure"));
    // The pcall above caught the error inside Lua, so the handler got nothing new.
    EXPECT_EQ(t.errors.messages().size(), 1u);
}

// A host error names the line that made the host call; one that failed a callback keeps the
// callback's line through the host call that ran it, and a later error of the same text that a
// host swallowed meanwhile does not borrow it.
TEST(LuaJITErrors, HostErrorsNameTheirCallingLineOnce) {
    TestVm t;
    // The text is assembled at each call instead of coming from one literal.
    auto failFresh = fn(0, [](rt::Args) -> rt::Dynamic { rt::throwError(rt::String("host ") + "failure"); });
    // Calls its argument from host code, so an error in it crosses a host frame on its way out.
    auto callBack = fn(1, [](rt::Args a) { return rt::callFunction(rt::arg(a, 0), rt::Args()); });
    // Discards whatever its argument throws, so that failure never reaches Lua.
    auto swallow = fn(1, [](rt::Args a) {
        try {
            rt::callFunction(rt::arg(a, 0), rt::Args());
        } catch (...) {}
        return rt::Dynamic();
    });
    t.vm->setVars(rt::makeAnon({{"fail", failFresh}, {"callBack", callBack}, {"swallow", swallow}}));
    const std::pair<const char*, const char*> cases[] = {
        {"local ok, e = pcall(function() fail() end) return e", "test:1: host failure"},
        {"local ok, e = pcall(fail) return e", "host failure"},  // pcall called it: no script line did
        {"local ok, e = pcall(function()\n callBack(function()\n fail() end) end) return e", "test:3: host failure"},
        {"local ok, e = pcall(function()\n callBack(function()\n error('lua') end) end) return e", "test:3: lua"},
        {"local ok, e = pcall(function()\n callBack(function()\n callBack(function()\n fail() end) end) end) return e",
         "test:4: host failure"},
        {"swallow(function() fail() end)\nlocal ok, e = pcall(function()\n fail() end) return e",
         "test:3: host failure"},
    };
    for (const auto& [chunk, message] : cases) EXPECT_EQ(rt::toString(t.run(chunk)).str(), message) << chunk;
    // uncaught, through a callback: the handler gets the callback's line once
    EXPECT_TRUE(t.run("callBack(function()\n fail() end)").isNull());
    EXPECT_EQ(t.errors.messages(), std::vector<std::string>{"test:2: host failure"});
}

TEST(LuaJITErrors, CallPassesTheOriginalHostErrorValue) {
    TestVm t;
    auto value = rt::make<Probe>(3);
    t.vm->setVars(rt::makeAnon({{"fail", thrower(value)}}));
    t.run("function callsFail() fail() end function plus(a, b) return a + b end");
    try {
        // The host call rethrows a host error as rt::Thrown instead of reporting it to the
        // handler.
        t.vm->call("callsFail", rt::makeArray());
        ADD_FAILURE() << "nothing thrown";
    } catch (const rt::Thrown& e) {
        // The very object thrown, compared by address, not a copy or its text.
        EXPECT_EQ(e.value().asObject(), value.get());
    }
    // The VM still answers calls after the throw.
    EXPECT_TRUE(rt::equals(t.vm->call("plus", rt::makeArray({2, 3})), 5));
}

TEST(LuaJITErrors, CallOfErrorRaisesTheMessageInTheVm) {
    TestVm t;
    // Called from the host, error has no script line, so the message has no position prefix.
    t.vm->call("error", rt::makeArray({"raised"}));
    EXPECT_EQ(t.errors.messages(), std::vector<std::string>{"raised"});
}

TEST(LuaJITErrors, WithoutHandlerFailuresAreTraced) {
    TraceCapture trace;
    // A null handler: failures are traced instead.
    auto vm = rt::make<LuaJIT>(rt::Dynamic());
    vm->loadLibs(rt::makeArray({"base"}));
    // Level 0 keeps "alone" free of a position.
    EXPECT_TRUE(vm->execute("error('alone', 0)", rt::String()).isNull());
    // No base library here: raising still works.
    EXPECT_TRUE(LuaJIT::run("error('run fails')", rt::Dynamic()).isNull());
    EXPECT_TRUE(rt::equals(LuaJIT::run("return x * 2", rt::makeAnon({{"x", 21}})), 42));
    auto lines = trace.lines();
    // One line each for the two failed runs; the successful run adds none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "alone");
    EXPECT_NE(lines[1].find("attempt to call global 'error'"), std::string::npos) << lines[1];
}

// The host keeps a Lua function past the end of the script and calls it later.
TEST(LuaJITErrors, HostFunctionOfALuaFunctionReportsItsErrors) {
    TestVm t;
    auto kept = rt::makeArray();
    t.vm->setVars(rt::makeAnon({{"keep", fn(1, [kept](rt::Args a) {
                                     kept->push(rt::arg(a, 0));
                                     return rt::Dynamic();
                                 })}}));
    t.run("keep(function(x) if x then error('bad ' .. x, 0) end return 'fine' end)");
    ASSERT_EQ(kept->length(), 1u);
    auto callback = kept->get(0);
    EXPECT_TRUE(rt::equals(rt::callFunction(callback, std::vector<rt::Dynamic>{}), "fine"));
    // A failing call returns null and reports through the VM's handler; with level 0 the message
    // has no position.
    EXPECT_TRUE(rt::callFunction(callback, std::vector<rt::Dynamic>{"x"}).isNull());
    EXPECT_EQ(t.errors.messages(), std::vector<std::string>{"bad x"});
}

TEST(LuaJITErrors, BadInputGetsClearErrors) {
    TestVm t;
    EXPECT_EQ(thrownText([&] { t.vm->loadLibs(rt::makeArray({"string", "nope"})); }), "Unknown Lua library: nope");
    EXPECT_EQ(thrownText([&] { t.vm->setVars(5); }), "Lua globals must be given as a record");
    // The raw primitive is given a plain number instead of a VM handle.
    EXPECT_EQ(thrownText([&] { (*LuaJIT::lua_execute)(rt::Dynamic(5), "return 1", rt::Dynamic()); }),
              "Invalid Lua VM handle");
    // A name where a function reference is expected.
    EXPECT_EQ(thrownText([&] { (*LuaJIT::lua_call_function_from_pointer)(t.vm->handle(), "f", rt::makeArray()); }),
              "Lua function reference expected");
    // None of these failures disturbs the VM.
    EXPECT_TRUE(rt::equals(t.run("return 'still fine'"), "still fine"));
}

TEST(LuaJITTermination, AfterTerminateNothingReachesTheModule) {
    TraceCapture trace;
    TestVm t;
    auto kept = rt::makeArray();
    t.vm->setVars(rt::makeAnon({{"keep", fn(1, [kept](rt::Args a) {
                                     kept->push(rt::arg(a, 0));
                                     return rt::Dynamic();
                                 })}}));
    t.run("keep(function() return 1 end)");
    ASSERT_EQ(kept->length(), 1u);

    t.vm->terminate();
    t.vm->terminate();  // a second call does nothing
    EXPECT_TRUE(t.vm->handle().isNull());
    EXPECT_EQ(thrownText([&] { t.vm->call("print", rt::makeArray()); }), "Call after termination");
    EXPECT_EQ(thrownText([&] { t.vm->setVars(rt::makeAnon({})); }), "Call after termination");
    EXPECT_TRUE(t.run("return 1").isNull());
    // A Lua function kept by the host outlives its VM; calling it gives null.
    EXPECT_TRUE(rt::callFunction(kept->get(0), std::vector<rt::Dynamic>{}).isNull());
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{"Call after termination", "Call after termination"}));
    EXPECT_TRUE(t.errors.messages().empty());
}

TEST(LuaJITTermination, TerminateFromInsideTheRunningScript) {
    TestVm t;
    rt::Ref<LuaJIT> vm = t.vm;
    t.vm->setVars(rt::makeAnon({{"stop", fn(0, [vm](rt::Args) {
                                     vm->terminate();
                                     return rt::Dynamic();
                                 })}}));
    // Terminating within a host call ends the run; `while true do end` never hangs the test. The
    // stop gives null and is not reported as an error.
    EXPECT_TRUE(t.run("stop() while true do end").isNull());
    EXPECT_TRUE(t.vm->handle().isNull());
    EXPECT_TRUE(t.errors.messages().empty());
}

TEST(LuaJITStatics, VersionAndPrimitives) {
    // rfind at position 0 tests for a prefix.
    EXPECT_EQ(LuaJIT::get_version().str().rfind("LuaJIT 2.1", 0), 0u) << LuaJIT::get_version().str();
    EXPECT_TRUE(rt::equals(rt::getField(rt::Dynamic(LuaJIT::staticClass()), "version"), LuaJIT::get_version()));
    // Looked up by name and argument count.
    auto execute = LuaJIT::load("luajit_execute", 3).ref<rt::Primitive>();
    ASSERT_TRUE(execute);
    EXPECT_TRUE(execute->loaded());
    auto hook = fn(0, [](rt::Args) { return rt::Dynamic(); });
    LuaJIT::setGlobalHook(hook);
    EXPECT_EQ(LuaJIT::currentHookFunction.asObject(), hook.get());
    // The hook is static state, so it is cleared before the test ends.
    LuaJIT::setGlobalHook(rt::Dynamic());
}

}  // namespace
