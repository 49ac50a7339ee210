// Restarts while a clip plays on the stage's video plane, on the real binary: every run's
// decoder thread, file and sound end with it, and the plane stays offered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "player/PlayerProcess.hpp"
#include "player/PlayerRun.hpp"

namespace fs = std::filesystem;

namespace {

TEST(VideoRunEnd, RestartsWhilePlayingLeaveNothingBehind) {
    const fs::path bundle = player_test::freshCopy(player_test::kFixtures / "video_restarts");
    const std::string make =
        "ffmpeg -y -v error -nostdin -f lavfi -i sine=f=440:r=44100:d=3 -f lavfi -i "
        "testsrc=s=64x48:r=25:d=3 -map 1:v -map 0:a -c:v libx264 -c:a aac -pix_fmt yuv420p '" +
        (bundle / "clip.mp4").string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    player_test::PlayerProcess player(player_test::kPlayer, bundle,
                                      {"KESTRIN_HEADLESS=1", "KESTRIN_FRAMES=1000000000", "KESTRIN_VIRTUAL_CLOCK=1"});
    const player_test::Ending e = player.wait(120);
    fs::remove_all(bundle);
    EXPECT_FALSE(e.killedAtLimit);
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_NE(e.out.find("left over after 20 runs: 0 threads, 0 files, 1 planes\n"), std::string::npos) << e.out;
}

}  // namespace
