// Scripts that use objects over time in ways their makers did not plan for: callbacks that fail,
// objects used after their end, runs ended with everything still live. Each fixture checks its
// own cases and prints how many failed.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
