#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "SnapshotFile.hpp"

namespace nme {
namespace {

// The player runs the display demo headless for a few frames and leaves a snapshot.
TEST(DemoBundle, PlaysHeadlessAndDrawsTheScene) {
    const std::string shot = testing::TempDir() + "demo_bundle.png";
    const std::string command = "KESTRIN_HEADLESS=1 KESTRIN_FRAMES=5 KESTRIN_VIRTUAL_CLOCK=1 KESTRIN_SNAPSHOT=" + shot +
                                " KESTRIN_MODULE_PATH=" KESTRIN_BIN_DIR "/modules " KESTRIN_BIN_DIR
                                "/kestrin " KESTRIN_SOURCE_DIR "/examples/display > /dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    Surface image = test::readSnapshot(shot);
    ASSERT_EQ(image.width, 800);
    EXPECT_EQ(image.at(140, 180), 0xffe04040u);  // the circle
    EXPECT_EQ(image.at(5, 5), 0xff202830u);  // the stage colour
}

}  // namespace
}  // namespace nme
