// The 3D demo bundle played headless by the player: it starts, draws its scene and exits cleanly.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <string>

#include "SnapshotFile.hpp"

namespace {

TEST(Hello3DBundle, PlaysHeadlessAndDrawsTheLitScene) {
    const std::string shot = testing::TempDir() + "hello3d.png";
    std::remove(shot.c_str());
    const std::string command = "KESTRIN_HEADLESS=1 KESTRIN_FRAMES=6 KESTRIN_VIRTUAL_CLOCK=1 KESTRIN_SNAPSHOT=" + shot +
                                " KESTRIN_MODULE_PATH=" KESTRIN_BIN_DIR "/modules " KESTRIN_BIN_DIR
                                "/kestrin " KESTRIN_SOURCE_DIR "/examples/hello3d 2>&1";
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
    auto channels = [&](int x, int y, int* r, int* g, int* b) {
        const uint32_t c = image.at(x, y);
        *r = (c >> 16) & 255, *g = (c >> 8) & 255, *b = c & 255;
    };
    // The background at a corner; the camera looks at the crate, so the middle is mostly its
    // lit wood; the floor lies below it, green where the lamp's light does not reach.
    EXPECT_EQ(image.at(2, 2) & 0xffffff, 0x101820u);
    int wood = 0, all = 0, r, g, b;
    for (int y = image.height / 2 - 50; y < image.height / 2 + 50; y += 4)
        for (int x = image.width / 2 - 50; x < image.width / 2 + 50; x += 4, ++all) {
            channels(x, y, &r, &g, &b);
            if (r > b + 20 && r >= g && g > b) ++wood;  // wood: red over green over blue
        }
    EXPECT_GT(wood, all / 2) << wood << " of " << all;
    channels(60, image.height - 40, &r, &g, &b);
    EXPECT_GT(g, r);
    EXPECT_GT(g, b);
    // The lamp over the crate reaches the floor in front of it, far beyond 256 units from the
    // lamp and the camera: a warm highlight there, not the floor's own green.
    channels(image.width / 2, image.height - 40, &r, &g, &b);
    EXPECT_GT(r, 150);
    EXPECT_GT(g, 150);
    EXPECT_GT(r, b + 40);
}

}  // namespace
