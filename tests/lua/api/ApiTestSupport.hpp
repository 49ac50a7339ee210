#pragma once
// Runs Lua chunks against a `Lib` table in a real VM and reports what failed.
#include <mutex>
#include <string>
#include <vector>

#include "lua/LuaManager.hpp"
#include "lua/LuaTestSupport.hpp"

namespace apitest {

// A VM with the standard libraries and `Lib` set to the given table.
struct LibVm {
    explicit LibVm(const rt::Dynamic& lib);
    // Runs the chunk; returns its result. Errors land in errors().
    rt::Dynamic run(const std::string& chunk);
    std::vector<std::string> errors() const { return vm.errors.messages(); }
    luatest::TestVm vm;
};

// A manager and one session of it (not run), whose output lands in `logged` as "text@level".
struct SessionUnderTest {
    SessionUnderTest();
    ~SessionUnderTest();
    // Runs a script in the session with the whole Lib, as a real run does.
    void run(const std::string& script);
    // Runs a further chunk in the VM of the last run.
    void more(const std::string& chunk);
    std::vector<std::string> logged() const;

    rt::Ref<kestrin::lua::LuaManager> manager;
    rt::Ref<kestrin::lua::LuaSession> session;

private:
    mutable std::mutex lock_;
    std::vector<std::string> logged_;
};

// One Lua expression and the text that tostring must give for it.
struct Expect {
    const char* expression;
    const char* expected;
};
// Checks each expression in the VM; a failing one is reported with its text.
void expectResults(LibVm& vm, std::initializer_list<Expect> cases);

// The text of a failing chunk (what pcall hands back), "" when it did not fail.
std::string failureOf(LibVm& vm, const std::string& chunk);

}  // namespace apitest
