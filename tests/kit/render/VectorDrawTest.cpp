// BitmapData.draw of vector graphics in a run whose GPU has not started: Cairo draws straight
// into the bitmap, without starting the GPU, and the pixels are those the renderer gives.
#include <gtest/gtest.h>

#include "PixelCheck.hpp"
#include "kit/display/BitmapData.hpp"
#include "kit/display/Graphics.hpp"
#include "kit/display/Shape.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/geom/Matrix.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "kit/render/Renderer.hpp"

namespace nme {
namespace {

rt::Ref<Shape> drawing() {
    auto shape = rt::make<Shape>();
    Graphics& g = *shape->get_graphics();
    g.beginFill(0x3366cc, 0.8);
    g.drawCircle(12, 10, 8);
    g.endFill();
    rt::Dynamic style[] = {rt::Dynamic(2), rt::Dynamic(0xcc3300)};
    g.lineStyle(rt::Args(style, 2));
    g.moveTo(2, 20);
    g.lineTo(28, 4);
    return shape;
}

Surface drawnInto(DisplayObject& object) {
    auto bitmap = rt::make<BitmapData>(32, 24, true, 0xFFFFFFFFu);
    auto m = rt::make<Matrix>(1.0, 0.0, 0.0, 1.0, 2.0, 1.0);
    auto clip = rt::make<Rectangle>(0, 0, 30, 24);
    bitmap->draw(rt::Dynamic(&object), m.get(), nullptr, rt::Dynamic(), clip.get(), false);
    return bitmap->surface();
}

TEST(VectorDraw, BeforeTheGpuStartsCairoDrawsWhatTheRendererWould) {
    ASSERT_NE(OffscreenContext::shared(), nullptr);
    auto shape = drawing();
    const Surface byRenderer = drawnInto(*shape);

    bool started = false;
    Renderer::setStarter([&] {
        started = true;
        return static_cast<Renderer*>(nullptr);
    });
    const Surface byCairo = drawnInto(*shape);
    // A sprite with children still needs the renderer, which starts for it.
    const bool startedBefore = started;
    auto group = rt::make<Sprite>();
    group->addChild(drawing());
    drawnInto(*group);
    Renderer::setStarter(nullptr);

    EXPECT_FALSE(startedBefore);
    EXPECT_TRUE(started);
    // The same but for the rounding of a few anti-aliased edge pixels.
    int off = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) off += test::channelDistance(byCairo.at(x, y), byRenderer.at(x, y)) > 2;
    EXPECT_LE(off, 6);
    EXPECT_LE(test::maxDistance(byCairo, byRenderer), 16);
    EXPECT_EQ(byCairo.at(31, 0), 0xFFFFFFFFu);  // the clip keeps the last column
    EXPECT_NE(byCairo.at(14, 11), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace nme
