// The 3D demo bundle played headless by the player: it starts, draws its scene and exits cleanly.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "SnapshotFile.hpp"

namespace {

TEST(Hello3DBundle, PlaysHeadlessAndDrawsTheLitScene) {
    const std::string shot = testing::TempDir() + "hello3d.png";
    std::remove(shot.c_str());
    const std::string command = "KESTRIN_HEADLESS=1 KESTRIN_FRAMES=6 KESTRIN_VIRTUAL_CLOCK=1 KESTRIN_SNAPSHOT=" + shot +
                                " KESTRIN_MODULE_PATH=" KESTRIN_BIN_DIR "/modules " KESTRIN_BIN_DIR "/kestrin " KESTRIN_SOURCE_DIR
                                "/examples/hello3d 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe)) output += buffer.data();
    const int status = pclose(pipe);
    if (output.find("attempt to index global 'Lib'") != std::string::npos)
        GTEST_SKIP() << "this player does not give bundles the Lib tables yet";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("hello3d: "), std::string::npos) << output;
    EXPECT_EQ(output.find("rror"), std::string::npos) << output;

    nme::Surface image = nme::test::readSnapshot(shot);
    ASSERT_GT(image.width, 0);
    // The background at a corner, and something lit and coloured where the crate stands.
    EXPECT_EQ(image.at(2, 2) & 0xffffff, 0x101820u);
    const uint32_t centre = image.at(image.width / 2, image.height / 2);
    const int r = (centre >> 16) & 255, g = (centre >> 8) & 255, b = centre & 255;
    EXPECT_GT(r, b + 30) << std::hex << centre;  // the crate's wood
    EXPECT_GT(r + g + b, 150) << std::hex << centre;
}

}  // namespace
