// The frame counter shows the frames of the last second, not all frames so far.
#include <gtest/gtest.h>

#include "kit/text/FPS.hpp"

namespace nme {
namespace {

TEST(FPS, CountsTheFramesOfTheLastSecond) {
    auto fps = rt::make<FPS>();
    EXPECT_EQ(fps->get_x(), 10);
    EXPECT_EQ(fps->get_text(), "FPS: ");
    for (int i = 0; i < 120; ++i) fps->frame(i * 20.0);  // 50 frames a second for 2.4 s
    EXPECT_EQ(fps->get_text(), "FPS: 50");
    fps->frame(2380 + 1020);  // after a stall only this frame falls in the last second
    EXPECT_EQ(fps->get_text(), "FPS: 1");
}

}  // namespace
}  // namespace nme
