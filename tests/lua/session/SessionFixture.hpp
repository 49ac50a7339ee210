#pragma once
// What the session tests share: stand-ins for the Lib tables the bootstrap needs (Sys.trace,
// Reflect.callMethodSafe, a project table), a log that keeps (message, level) pairs, a test
// stage, and a manager that is disposed of at the end of each test.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kit/display/Stage.hpp"
#include "lua/LuaManager.hpp"

namespace sessiontest {

using kestrin::lua::LuaManager;
using kestrin::lua::LuaSession;

// The session's output, safe to feed from any thread.
class Log {
public:
    rt::Dynamic function();
    std::vector<std::pair<std::string, int>> entries() const;
    std::vector<std::string> at(int level) const;

private:
    mutable std::mutex lock_;
    std::vector<std::pair<std::string, int>> entries_;
};

// A project table over a map of files; counts the reads of each path.
class Project {
public:
    std::map<std::string, std::string> files;
    rt::Dynamic table();
    int reads(const std::string& path) const;

private:
    mutable std::mutex lock_;
    std::map<std::string, int> reads_;
};

// Fields the test puts under Lib.Tool for its scripts.
void setToolFields(rt::Ref<rt::Anon> fields);

// The web sessions still listed, read under the manager's lock as the page worker ends them.
size_t webSessionsLeft();

class SessionTest : public ::testing::Test {
protected:
    SessionTest();
    ~SessionTest() override;

    // A run-view-like session owned by luaSessions.
    rt::Ref<LuaSession> make(const std::string& name = "test.lua");
    // Makes a session and runs `script` in it.
    rt::Ref<LuaSession> run(const std::string& script, const std::string& name = "test.lua");
    // Sends enterFrame to the test stage until `done` or `frames` frames.
    void frames(int count, const std::function<bool()>& done = nullptr);

    rt::Ref<nme::Stage> stage;
    rt::Ref<LuaManager> manager;
    Log log;
    Project project;
};

}  // namespace sessiontest
