// Scripts that use objects over time in ways their makers did not plan for: callbacks that fail,
// objects used after their end, runs ended with everything still live. Each fixture checks its
// own cases and prints how many failed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PlayerRun.hpp"

namespace {

using namespace player_test;

// Runs a fixture that ends itself with status 0 once it printed "<n> failed".
void expectNoneFailed(const char* fixture, long frames = 200) {
    fs::path bundle = freshCopy(kFixtures / fixture);
    Outcome o = playHeadless(bundle, frames);
    fs::remove_all(bundle);
    EXPECT_EQ(o.status, 0) << fixture << ": " << o.out << o.err;
    EXPECT_NE(o.out.find(": 0 failed\n"), std::string::npos) << fixture << ": " << o.out;
}

TEST(Lifecycle, ACallbackErrorFailsTheHostCallThatMadeIt) { expectNoneFailed("lifecycle_callback_errors"); }

// Calls that once did nothing and told nobody: each now fails with its reason.
TEST(Lifecycle, CallsThatCannotWorkSaySo) {
    struct Case {
        const char* name;
        const char* script;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"thread_of_a_function", "print(pcall(Lib.Sys.VM.Thread.create, function() print('ran') end))\n",
         "false\tThread.create takes a script's path or its text, got a function"},
        {"thread_of_a_table", "print(pcall(Lib.Sys.VM.Thread.create, {}))\n", "got a table"},
    };
    for (const Case& c : cases) {
        fs::path bundle = scriptBundle(c.name, {{"Main.lua", c.script}});
        Outcome o = playHeadless(bundle, 5);
        fs::remove_all(bundle);
        EXPECT_EQ(o.status, 0) << c.name << ": " << o.out;
        EXPECT_NE(o.out.find(c.error), std::string::npos) << c.name << ": " << o.out;
    }
}

}  // namespace
