/*
 * LibVm runs chunks in a luatest::TestVm whose global Lib is the given table, and expectResults
 * and failureOf build their checks as Lua text run through it. SessionUnderTest owns a LuaManager
 * and one session of it. The session's log function appends to logged_ under lock_, which logged()
 * also takes. more executes straight on the session's Lua state, so it sees the globals an earlier
 * run left.
 */
#include "ApiTestSupport.hpp"

#include <gtest/gtest.h>

#include "lua/ApiTables.hpp"
#include "lua/LuaSession.hpp"
#include "runtime/core/Containers.hpp"

namespace apitest {

LibVm::LibVm(const rt::Dynamic& lib) { vm.vm->setVars(rt::makeAnon({{"Lib", lib}})); }

rt::Dynamic LibVm::run(const std::string& chunk) { return vm.run(chunk); }

SessionUnderTest::SessionUnderTest() : manager(rt::make<kestrin::lua::LuaManager>()) {
    auto log = luatest::fn(2, [this](rt::Args a) {
        std::lock_guard<std::mutex> g(lock_);
        // Argument 0 is the text and argument 1 the level, so a call with ("hi", 0) stores "hi@0".
        logged_.push_back(rt::toString(rt::arg(a, 0)).str() + "@" + rt::toString(rt::arg(a, 1)).str());
        return rt::Dynamic();
    });
    session = manager->makeLuaInstance(nullptr, "test", false, rt::Dynamic(), log, rt::Dynamic(),
                                       kestrin::lua::makeProjectTable());
}

SessionUnderTest::~SessionUnderTest() {
    // A test that has already terminated the session itself leaves it not alive, so it is not
    // terminated a second time here.
    if (session && session->isAlive()) manager->terminateLuaInstance(session);
}

void SessionUnderTest::run(const std::string& script) { manager->runLuaInstance(rt::String(script), session); }

void SessionUnderTest::more(const std::string& chunk) { session->lua->execute(rt::String(chunk), rt::String("more")); }

std::vector<std::string> SessionUnderTest::logged() const {
    std::lock_guard<std::mutex> g(lock_);
    return logged_;
}

void expectResults(LibVm& vm, std::initializer_list<Expect> cases) {
    for (const Expect& c : cases) {
        rt::Dynamic v = vm.run(std::string("return tostring(") + c.expression + ")");
        EXPECT_EQ(rt::toString(v).str(), c.expected) << c.expression;
    }
}

std::string failureOf(LibVm& vm, const std::string& chunk) {
    // pcall turns any error of the chunk into its message, and success into the empty string.
    rt::Dynamic v = vm.run("local ok, e = pcall(function() " + chunk +
                           " end)\n"
                           "if ok then return '' end\nreturn tostring(e)");
    // "(no result)" keeps a run that gave back nothing apart from the "" of success.
    return v.isNull() ? std::string("(no result)") : rt::toString(v).str();
}

}  // namespace apitest
