// A scene of 100,000 nested sprites through the real player, headless: built, drawn, measured,
// dispatched through, taken off and torn down, and a second one left for the end of the run.
#include <gtest/gtest.h>

#include <filesystem>

#include "PlayerRun.hpp"

namespace {

using namespace player_test;

TEST(DeepScene, AChainOf100000SpritesRunsAndEndsCleanly) {
    fs::path bundle = freshCopy(kFixtures / "depth_chain");
    Outcome o = playHeadless(bundle, 100);
    fs::remove_all(bundle);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out,
              "[print @/Main.lua]:23: built\t100000\t100000\n"
              "[print @/Main.lua]:24: loop refused\ttrue\n"
              "[print @/Main.lua]:30: capture 1, bubble 3\n"
              "[print @/Main.lua]:32: bounds\t0\t0\t40\t30\ttrue\tfalse\n"
              "[print @/Main.lua]:39: off stage\t100000\n");
    EXPECT_EQ(o.err, "");
}

}  // namespace
