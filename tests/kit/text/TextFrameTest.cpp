// Text fields composited by the renderer, headless: the frame against a reference, and a static
// frame costs no text drawing.
#include <gtest/gtest.h>

#include "kit/display/Sprite.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "kit/render/PixelCheck.hpp"
#include "kit/render/RenderTarget.hpp"
#include "kit/render/Renderer.hpp"
#include "kit/text/TextField.hpp"

using namespace nme;

namespace {

// Each test gets its own renderer, a 96 by 48 render target and a stage with a colour argument of
// 0xffffff. A shared offscreen context must exist first, and SetUp stops the test if it is
// missing.
class TextFrames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(OffscreenContext::shared(), nullptr);
        renderer = std::make_unique<Renderer>();
        target = std::make_unique<RenderTarget>(kW, kH);
        stage = rt::make<Stage>(kW, kH, 0xffffff);
    }
    // Renders the stage into the target's framebuffer and then reads the drawn stage back as a
    // Surface. Calling it again re-renders the current stage.
    Surface frame() {
        renderer->renderStage(*stage, kW, kH, target->framebuffer());
        return renderer->readStage();
    }
    static constexpr int kW = 96, kH = 48;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<RenderTarget> target;
    rt::Ref<Stage> stage;
};

// autoSize is set before the html, so the box fits the text.
rt::Ref<TextField> field(const char* html) {
    auto t = rt::make<TextField>();
    t->set_autoSize("left");
    t->set_htmlText(html);
    return t;
}

}  // namespace

TEST_F(TextFrames, FieldsInTheFrame) {
    auto plain = field("<font face=\"_sans\" size=\"14\" color=\"#202020\">Hello</font>");
    plain->set_x(2);
    stage->addChild(plain);
    auto boxed = field("<font face=\"_serif\" size=\"12\" color=\"#CC0000\"><b>Bold</b> <i>it</i></font>");
    boxed->set_border(true);
    boxed->set_borderColor(0x0000FF);
    auto holder = rt::make<Sprite>();
    // The holder moves the bordered field to (24, 20) and scales it by 1.5. The field's left
    // border is therefore drawn at x = 24, where pixel (24, 30) is checked.
    holder->set_x(24);
    holder->set_y(20);
    holder->set_scaleX(1.5);
    holder->set_scaleY(1.5);
    holder->addChild(boxed);
    stage->addChild(holder);
    Surface f = frame();
    // Dark ink inside the first field, blue at the scaled field's border.
    bool ink = false;
    // Checks that one byte of some pixel in the first field's region falls below 80, which counts
    // as dark ink.
    for (int y = 4; y < 18; ++y)
        for (int x = 4; x < 40; ++x) ink = ink || ((f.at(x, y) >> 8) & 0xFF) < 80;
    EXPECT_TRUE(ink);
    EXPECT_LE(test::channelDistance(f.at(24, 30), 0xff0000ffu), 60);
    test::expectMatchesReference(f, "frame-fields", 24);
}

TEST_F(TextFrames, StaticFramesDrawTextOnce) {
    // Two more frames with no change must not redraw the text. Changing the text must add exactly
    // one raster.
    auto t = field("static");
    stage->addChild(t);
    frame();
    const uint64_t drawn = t->rasterCount();
    frame();
    frame();
    EXPECT_EQ(t->rasterCount(), drawn);
    t->set_text("changed");
    frame();
    EXPECT_EQ(t->rasterCount(), drawn + 1);
}
