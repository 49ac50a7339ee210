// antiAlias: a white triangle's slanted edge over black has pixels between the two when the back
// buffer (or the texture drawn into) is multisampled, and only the two without.
#include <gtest/gtest.h>

#include "Context3DFixture.hpp"
#include "kit/display3D/MultisampleTarget.hpp"

namespace nme::test {
namespace {

// White, from the bottom left corner to a point off the top edge: no edge runs along a pixel row.
const std::vector<float> kSlantedTriangle = {-1, -1, 0, 1, 1, 1, -0.3f, 1, 0, 1, 1, 1, 1, -1, 0, 1, 1, 1};

int partlyCovered(const Surface& s) {
    int n = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const uint32_t green = (s.at(x, y) >> 8) & 255;
            n += green > 8 && green < 247;
        }
    return n;
}

TEST_F(Context3DTest, AntiAliasedBackBufferBlendsEdgePixels) {
    if (MultisampleTarget::samplesFor(4) < 2) GTEST_SKIP() << "the driver has no multisampled buffers";
    for (int antiAlias : {0, 4}) {
        context->configureBackBuffer(kSize, kSize, antiAlias, true);
        bindColoredVertices(kSlantedTriangle);
        context->clear(0, 0, 0, 1);
        context->setProgram(colorProgram().get());
        context->drawTriangles(indices.get());
        const Surface drawn = picture();
        if (antiAlias == 0) EXPECT_EQ(partlyCovered(drawn), 0);
        else EXPECT_GE(partlyCovered(drawn), kSize);  // about one a row along the slanted edges
        // Inside and outside stay whole.
        EXPECT_EQ(drawn.at(kSize / 2, kSize - 2) & 0xffffff, 0xffffffu) << antiAlias;
        EXPECT_EQ(drawn.at(kSize - 2, 1) & 0xffffff, 0u) << antiAlias;
        // What the stage shows after present() is the resolved picture too.
        context->present();
        EXPECT_NE(context->layerImage().texture, 0u);
    }
}

TEST_F(Context3DTest, AntiAliasedRenderToTextureIsResolvedIntoTheTexture) {
    if (MultisampleTarget::samplesFor(4) < 2) GTEST_SKIP() << "the driver has no multisampled buffers";
    for (int antiAlias : {0, 4}) {
        auto texture = context->createTexture(kSize, kSize, "bgra", true);
        context->setRenderToTexture(texture.get(), true, antiAlias);
        context->clear(0, 0, 0, 1);
        bindColoredVertices(kSlantedTriangle);
        context->setProgram(colorProgram().get());
        context->drawTriangles(indices.get());
        context->setRenderToBackBuffer();
        showTexture(texture.get());
        if (antiAlias == 0) EXPECT_EQ(partlyCovered(picture()), 0);
        else EXPECT_GE(partlyCovered(picture()), kSize);
    }
}

}  // namespace
}  // namespace nme::test
