// Script threads through Lib.Sys.VM.Thread.create with the real tables: children are listed and
// counted before their thread runs, stay listed after their script ends, and end with their parent.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "lua/ApiTables.hpp"
#include "lua/LuaJIT.hpp"
#include "kit/display/Stage.hpp"
#include "lua/LuaManager.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/thread/MainThread.hpp"

using kestrin::lua::LuaManager;
using kestrin::lua::LuaSession;

namespace {

class ScriptThreads : public ::testing::Test {
protected:
    ScriptThreads() {
        LuaManager::setRealStage(nullptr);
        manager = rt::make<LuaManager>();
        log = rt::Dynamic(rt::makeFunction(2, [this](rt::Args a) {
            std::lock_guard<std::mutex> g(lock);
            lines.push_back(rt::toString(rt::arg(a, 0)).str() + "@" + rt::toString(rt::arg(a, 1)).str());
            return rt::Dynamic();
        }));
    }
    ~ScriptThreads() override {
        bool done = false;
        manager->dispose(rt::Dynamic(rt::makeFunction(0, [&done](rt::Args) {
            done = true;
            return rt::Dynamic();
        })));
        for (int i = 0; i < 2000 && !done; ++i) {
            rt::MainThread::runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(done);
    }
    rt::Ref<LuaSession> run(const std::string& script) {
        auto session = manager->makeLuaInstance(LuaManager::luaSessions(), rt::String("main.lua"), false, rt::Dynamic(),
                                                log, rt::Dynamic(), kestrin::lua::makeProjectTable());
        manager->runLuaInstance(rt::String(script), session);
        return session;
    }
    // Waits (bounded) until no script thread runs.
    bool threadsEnded() {
        for (int i = 0; i < 5000 && LuaManager::totalThreads > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return LuaManager::totalThreads == 0;
    }
    std::vector<std::string> logged() {
        std::lock_guard<std::mutex> g(lock);
        return lines;
    }
    rt::Ref<LuaManager> manager;
    rt::Dynamic log;
    std::mutex lock;
    std::vector<std::string> lines;
};

TEST_F(ScriptThreads, FinishedChildStaysListedAndEndsWithItsParent) {
    auto parent = run("Lib.Sys.VM.Thread.create(\"print('child ran')\")");
    ASSERT_TRUE(threadsEnded());
    EXPECT_EQ(logged(), std::vector<std::string>{"[print @thread]:1: child ran@0"});
    ASSERT_EQ(parent->threads->length(), 1u);
    auto child = parent->threads->get(0).ref<LuaSession>();
    EXPECT_TRUE(child->isAlive()) << "what the child left open is still open";
    manager->terminateLuaInstance(parent);
    EXPECT_FALSE(child->isAlive());
    EXPECT_TRUE(child->lua->handle().isNull());
}

TEST_F(ScriptThreads, RunningChildIsStoppedWhenItsParentEnds) {
    auto parent = run("Lib.Sys.VM.Thread.create(\"print('waiting') Lib.Sys.VM.Thread._.readMessage(true) print('never')\")");
    for (int i = 0; i < 5000 && logged().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(LuaManager::totalThreads, 1);
    manager->terminateLuaInstance(parent);
    ASSERT_TRUE(threadsEnded()) << "the null message and the stopped VM end the wait";
    EXPECT_EQ(logged(), std::vector<std::string>{"[print @thread]:1: waiting@0"});
}

TEST_F(ScriptThreads, ChildEndedBeforeItsThreadRanGetsNoVm) {
    auto parent = run("");
    rt::Ref<LuaSession> child;
    {
        // The parent ends between create and the child's start.
        std::lock_guard<rt::Mutex> g(LuaManager::lock());
        manager->startScriptThread(parent, rt::Dynamic("print('never')"));
        EXPECT_EQ(LuaManager::totalThreads, 1) << "counted before its thread runs";
        child = parent->threads->get(0).ref<LuaSession>();
        manager->terminateLuaInstance(parent);
    }
    ASSERT_TRUE(threadsEnded());
    EXPECT_FALSE(child->lua) << "no VM that nothing would stop";
    EXPECT_TRUE(logged().empty());
    EXPECT_EQ(nme::EventDispatcher::onInstanceAddedList().size(), 0u);
}

TEST_F(ScriptThreads, CreateWithNilFails) {
    run("local ok, e = pcall(Lib.Sys.VM.Thread.create, nil) print(e)");
    EXPECT_EQ(logged(), std::vector<std::string>{"[print @main.lua]:1: Nil path or script@0"});
    EXPECT_EQ(LuaManager::totalThreads, 0);
}

}  // namespace
