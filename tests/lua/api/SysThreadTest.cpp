// Lib.Sys.VM.Thread.create: child sessions on threads of their own, listed and counted before
// create returns, ended with their parent.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ApiTestSupport.hpp"
#include "TempProject.hpp"
#include "lua/LuaSession.hpp"
#include "support/WaitUntil.hpp"

namespace {

using kestrin::lua::LuaManager;
using kestrin::lua::LuaSession;

// Waits (bounded) until `done` holds.
template <class Done>
bool eventually(Done done) {
    return testsupport::waitUntil(done, std::chrono::seconds(10), "the condition");
}

bool logHas(const apitest::SessionUnderTest& under, const std::string& text) {
    for (const auto& line : under.logged())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

rt::Ref<LuaSession> firstChild(const apitest::SessionUnderTest& under) {
    auto children = under.session->snapshot(LuaSession::Resource::threads);
    return children.empty() ? nullptr : children[0].ref<LuaSession>();
}

TEST(SysThread, ScriptTextRunsInAThreadSession) {
    apitest::TempProject folder;
    apitest::SessionUnderTest under;
    // The child hands a function of its own out (to its own queue), so it stays once it ends.
    under.run(
        "Lib.Sys.VM.Thread.create(\"Lib.Sys.trace('child ' .. tostring(Lib.Sys.VM.Thread.create ~= nil)) "
        "Lib.Sys.VM.Thread._.current():sendMessage(function() end)\")");
    EXPECT_TRUE(eventually([&] { return logHas(under, "child true@0"); })) << ::testing::PrintToString(under.logged());
    EXPECT_TRUE(eventually([] { return LuaManager::totalThreads == 0; }));
    rt::Ref<LuaSession> child = firstChild(under);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->name.str(), "thread");
    // A finished child that can still be called stays listed until its parent ends, and ends with it.
    EXPECT_TRUE(child->isAlive());
    under.manager->terminateLuaInstance(under.session);
    EXPECT_FALSE(child->isAlive());
}

TEST(SysThread, ProjectPathsNameTheChild) {
    apitest::TempProject folder;
    folder.write("assets/project/jobs/fail.lua", "Lib.Sys.trace('running') error('boom')");
    apitest::SessionUnderTest under;
    under.run("Lib.Sys.VM.Thread.create('\\\\jobs\\\\fail.lua')");
    EXPECT_TRUE(eventually([&] { return logHas(under, "boom@1"); })) << ::testing::PrintToString(under.logged());
    EXPECT_TRUE(logHas(under, "running@0"));
    EXPECT_TRUE(logHas(under, "\\jobs\\fail.lua:1:")) << ::testing::PrintToString(under.logged());
    EXPECT_TRUE(eventually([] { return LuaManager::totalThreads == 0; }));
    // a missing project file runs the empty script
    under.more("Lib.Sys.VM.Thread.create('/none.lua')");
    EXPECT_TRUE(eventually([] { return LuaManager::totalThreads == 0; }));
}

TEST(SysThread, ARunningChildIsCountedAndEndsWithItsParent) {
    apitest::TempProject folder;
    apitest::SessionUnderTest under;
    under.run(
        "Lib.Sys.VM.Thread.create(\"Lib.Reflect.callMethod(Lib.Sys.VM.Thread._, 'readMessage', {true}) "
        "Lib.Sys.trace('woke')\")");
    // Listed and counted as soon as create returned.
    EXPECT_EQ(LuaManager::totalThreads, 1);
    rt::Ref<LuaSession> child = firstChild(under);
    ASSERT_TRUE(child);
    under.manager->terminateLuaInstance(under.session);
    EXPECT_FALSE(child->isAlive());
    EXPECT_TRUE(eventually([] { return LuaManager::totalThreads == 0; }));
}

TEST(SysThread, NilFails) {
    apitest::SessionUnderTest under;
    under.run("Lib.Sys.VM.Thread.create(nil)");
    EXPECT_TRUE(logHas(under, "Nil path or script@1")) << ::testing::PrintToString(under.logged());
    EXPECT_EQ(LuaManager::totalThreads, 0);
}

}  // namespace
