// Script threads through Lib.Sys.VM.Thread.create with the real tables: children are listed and
// counted before their thread runs; once their script ends, a child that left nothing open is
// gone at once, and what one left open stays listed and ends with the parent; threads on one
// database file take fair turns, and a stop ends their waits for its lock.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "app/TempDir.hpp"
#include "app/db/Sqlite.hpp"
#include "kit/display/Stage.hpp"
#include "lua/ApiTables.hpp"
#include "lua/LuaJIT.hpp"
#include "lua/LuaManager.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/thread/MainThread.hpp"
#include "support/WaitUntil.hpp"

using kestrin::lua::LuaManager;
using kestrin::lua::LuaSession;

namespace {

namespace fs = std::filesystem;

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
    ~ScriptThreads() override { EXPECT_TRUE(endRun()); }
    // Ends the run as the run view does; true once its completion came (bounded wait).
    bool endRun() {
        bool done = false;
        manager->dispose(rt::Dynamic(rt::makeFunction(0, [&done](rt::Args) {
            done = true;
            return rt::Dynamic();
        })));
        return testsupport::waitUntil(
            [&] {
                rt::MainThread::runPending();
                return bool(done);
            },
            std::chrono::seconds(5), "the run to end");
    }
    rt::Ref<LuaSession> run(const std::string& script) {
        auto session = manager->makeLuaInstance(LuaManager::luaSessions(), rt::String("main.lua"), false, rt::Dynamic(),
                                                log, rt::Dynamic(), kestrin::lua::makeProjectTable());
        manager->runLuaInstance(rt::String(script), session);
        return session;
    }
    // Waits (bounded) until no script thread runs.
    bool threadsEnded() {
        return testsupport::waitUntil([] { return LuaManager::totalThreads == 0; }, std::chrono::seconds(10),
                                      "the script threads to end");
    }
    std::vector<std::string> logged() {
        std::lock_guard<std::mutex> g(lock);
        return lines;
    }
    rt::Ref<LuaManager> manager;
    rt::Dynamic log;
    std::mutex lock;
    std::vector<std::string> lines;

    // The parent's children once `expected` of them are listed (bounded wait): a child leaves
    // the list just after its thread is counted down.
    std::vector<rt::Ref<LuaSession>> children(const rt::Ref<LuaSession>& parent, size_t expected) {
        std::vector<rt::Ref<LuaSession>> list;
        testsupport::waitUntil(
            [&] {
                std::lock_guard<rt::Mutex> g(LuaManager::lock());
                list.clear();
                for (const rt::Dynamic& c : parent->threads->items()) list.push_back(c.ref<LuaSession>());
                return list.size() == expected;
            },
            std::chrono::seconds(10), "the children to be listed");
        return list;
    }
};

TEST_F(ScriptThreads, ChildThatLeftNothingOpenIsGoneAtOnce) {
    auto parent = run("Lib.Sys.VM.Thread.create(\"print('child ran')\")");
    ASSERT_TRUE(threadsEnded());
    EXPECT_EQ(children(parent, 0).size(), 0u);
    EXPECT_EQ(logged(), std::vector<std::string>{"[print @thread]:1: child ran@0"});
}

TEST_F(ScriptThreads, WhatAChildLeftOpenEndsWithItsParent) {
    const fs::path db = fs::temp_directory_path() / ("kestrin_child_db_" + std::to_string(::getpid()));
    // A function of the child held outside its VM (here in a message) can still call into it,
    // so the VM stays; an open database cannot, so only the record that closes it stays.
    auto parent =
        run("Lib.Sys.VM.Thread.create(\"Lib.Sys.VM.Thread._.current():sendMessage(function() end)\") "
            "Lib.Sys.VM.Thread.create(\"D = Lib.SQLight.Connection.new('" +
            db.string() + "')\")");
    ASSERT_TRUE(threadsEnded());
    auto left = children(parent, 2);
    ASSERT_EQ(left.size(), 2u) << (logged().empty() ? "" : logged()[0]);
    auto dbChild = left[0]->openedConnections->length() ? left[0] : left[1];
    auto calledChild = dbChild == left[0] ? left[1] : left[0];
    testsupport::waitUntil([&] { return !dbChild->lua; }, std::chrono::seconds(5), "the child's VM to go");
    EXPECT_TRUE(calledChild->lua && !calledChild->lua->handle().isNull());
    EXPECT_FALSE(dbChild->lua) << "the VM of a child whose open things cannot call back is gone";
    ASSERT_EQ(dbChild->openedConnections->length(), 1u);
    EXPECT_TRUE(calledChild->isAlive() && dbChild->isAlive());
    manager->terminateLuaInstance(parent);
    EXPECT_FALSE(calledChild->isAlive() || dbChild->isAlive());
    EXPECT_EQ(dbChild->openedConnections->length(), 0u);
    EXPECT_TRUE(calledChild->lua->handle().isNull());
    fs::remove(db);
}

// A thread blocked in a native call outlives the bounded wait of the run's end and finishes
// during the next run: it is not counted down a second time.
TEST_F(ScriptThreads, CountNeverGoesBelowZero) {
    const int limit = LuaManager::disposeWaitLimitMs;
    LuaManager::disposeWaitLimitMs = 50;
    run("Lib.Sys.VM.Thread.create(\"print('sleeping') os.execute('sleep 0.4')\")");
    testsupport::waitUntil([&] { return !logged().empty(); }, std::chrono::seconds(5), "the thread's first line");
    ASSERT_TRUE(endRun());
    manager = rt::make<LuaManager>();
    LuaManager::disposeWaitLimitMs = limit;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the abandoned child's sleep ends meanwhile
    EXPECT_EQ(LuaManager::totalThreads, 0);
}

TEST_F(ScriptThreads, RunningChildIsStoppedWhenItsParentEnds) {
    auto parent =
        run("Lib.Sys.VM.Thread.create(\"print('waiting') Lib.Sys.VM.Thread._.readMessage(true) print('never')\")");
    testsupport::waitUntil([&] { return !logged().empty(); }, std::chrono::seconds(5), "the thread's first line");
    EXPECT_EQ(LuaManager::totalThreads, 1);
    manager->terminateLuaInstance(parent);
    ASSERT_TRUE(threadsEnded()) << "the null message and the stopped VM end the wait";
    EXPECT_EQ(logged(), std::vector<std::string>{"[print @thread]:1: waiting@0"});
}

// Holds the write lock of a database file from another process until killed.
struct LockInAnotherProcess {
    explicit LockInAnotherProcess(const std::string& file) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            sqlite3* db = nullptr;
            const bool locked = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            [[maybe_unused]] ssize_t told = ::write(ready[1], locked ? "y" : "n", 1);
            ::sleep(10);
            ::_exit(0);
        }
        char answer = 0;
        held = pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LockInAnotherProcess() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
    bool held = false;
};

// A thread waiting for a database lock ends soon after its stop: a lock of another connection
// of this process (the writers' turn) and one of another process (SQLite's busy wait).
TEST_F(ScriptThreads, StopEndsAWaitOnADatabaseLock) {
    for (bool inProcess : {true, false}) {
        TempDir folder;
        const std::string file = folder.file("locked.db");
        auto holder = kestrin::db::Sqlite::open(rt::String(file));
        holder->request(rt::String("CREATE TABLE t (n)"));
        std::optional<LockInAnotherProcess> other;
        if (inProcess) holder->request(rt::String("BEGIN IMMEDIATE"));
        else ASSERT_TRUE(other.emplace(file).held);
        {
            std::lock_guard<std::mutex> g(lock);
            lines.clear();
        }
        auto parent = run("Lib.Sys.VM.Thread.create(\"local c = Lib.SQLight.Connection.new('" + file +
                          "') print('waiting') c:request('INSERT INTO t VALUES (1)') print('never')\")");
        testsupport::waitUntil([&] { return !logged().empty(); }, std::chrono::seconds(5), "the thread's first line");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well inside the wait
        const auto stopped = std::chrono::steady_clock::now();
        manager->terminateLuaInstance(parent);
        ASSERT_TRUE(threadsEnded());
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(1500)) << inProcess;
        EXPECT_EQ(logged(), std::vector<std::string>{"[print @thread]:1: waiting@0"});
        holder->close();
    }
}

// Five threads inserting into one file with autocommit requests: no request fails, and each
// thread gets at least a tenth of the rows.
TEST_F(ScriptThreads, WritersOfOneFileTakeFairTurns) {
    TempDir folder;
    const std::string file = folder.file("shared.db");
    kestrin::db::Sqlite::open(rt::String(file))->request(rt::String("CREATE TABLE t (w INTEGER)"));
    constexpr int kWriters = 5;
    std::string script;
    for (int w = 0; w < kWriters; ++w)
        script += "Lib.Sys.VM.Thread.create([[local c = Lib.SQLight.Connection.new('" + file +
                  "') local n, failed, last = 0, 0 "
                  "while os.time() < " +
                  "UNTIL" + " do local ok, e = pcall(c.request, c, 'INSERT INTO t VALUES (" + std::to_string(w) +
                  ")') if ok then n = n + 1 else failed = failed + 1 last = tostring(e) end end "
                  "c:close() print(n, failed, last)]])\n";
    const std::string deadline = std::to_string(std::time(nullptr) + 3);
    for (size_t at; (at = script.find("UNTIL")) != std::string::npos;) script.replace(at, 5, deadline);
    run(script);
    ASSERT_TRUE(threadsEnded());
    std::vector<std::string> lines = logged();
    ASSERT_EQ(lines.size(), size_t(kWriters)) << ::testing::PrintToString(lines);
    std::map<int, int> rows;
    int total = 0;
    auto db = kestrin::db::Sqlite::open(rt::String(file));
    for (int w = 0; w < kWriters; ++w)
        total += rows[w] =
            db->request(rt::String("SELECT count(*) FROM t WHERE w = " + std::to_string(w)))->getIntResult(0);
    db->close();
    for (const std::string& line : lines)
        EXPECT_NE(line.find("\t0\tnil@"), std::string::npos) << "a request failed: " << line;
    for (int w = 0; w < kWriters; ++w) EXPECT_GE(rows[w] * 10, total) << "writer " << w << " of " << total << " rows";
    EXPECT_GT(total, 0);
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

// A thread that reads nothing takes 100,000 messages, or as many as its maxQueuedMessages says;
// the send past that fails where the sender is, with a text that names the setting, and the
// messages already queued stay.
TEST_F(ScriptThreads, ASendPastAFullQueueFails) {
    run(R"lua(
      local worker = Lib.Sys.VM.Thread.create("Lib.Sys.sleep(3600)")
      local function fill(count)
        local sent = 0
        local ok, e = pcall(function() for i = 1, count do worker:sendMessage({i}) sent = i end end)
        print(sent, ok, e)
      end
      fill(200000)
      worker.maxQueuedMessages = 100010
      fill(20)
      print(worker.maxQueuedMessages)
    )lua");
    const std::vector<std::string> lines = logged();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("[print @main.lua]:6: 100000\tfalse\t", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(":5: Thread.sendMessage: the thread's queue is full (100000 messages"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("maxQueuedMessages"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("[print @main.lua]:6: 10\tfalse\t", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "[print @main.lua]:11: 100010@0");
}

}  // namespace
