/*
 * Renders 64-by-64 stages through the GPU Renderer into an offscreen RenderTarget and reads each
 * frame back as a Surface. The tests check chosen pixels and, through PixelCheck, whole reference
 * images. The fixture needs the shared OffscreenContext and builds a new renderer, target and
 * white stage for each test. The tests cover compositing, colour transforms, masks, scroll
 * rectangles, blend modes, filters, BitmapData.draw, batching counters, cacheAsBitmap redraws,
 * degenerate values and nine-slice scaling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "PixelCheck.hpp"
#include "kit/display/Bitmap.hpp"
#include "kit/display/Graphics.hpp"
#include "kit/display/Shape.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/filters/BlurFilter.hpp"
#include "kit/filters/DropShadowFilter.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "kit/render/Renderer.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {
namespace {

// The fill is drawn at the sprite's own origin and the sprite is then moved to (x, y), so children
// added later are placed relative to (x, y).
rt::Ref<Sprite> rect(double x, double y, double w, double h, uint32_t color, double alpha = 1) {
    auto s = rt::make<Sprite>();
    s->get_graphics()->beginFill(color, alpha);
    s->get_graphics()->drawRect(0, 0, w, h);
    s->set_x(x);
    s->set_y(y);
    return s;
}

// Puts the object and a circle on the stage, the circle masking the object.
void maskByCircle(Stage& stage, const rt::Ref<DisplayObject>& masked, double x, double y, double r) {
    auto circle = rt::make<Shape>();
    circle->get_graphics()->beginFill(0, 1);
    circle->get_graphics()->drawCircle(x, y, r);
    stage.addChild(masked);
    stage.addChild(circle);
    masked->set_mask(circle);
}

class RendererPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(OffscreenContext::shared(), nullptr);
        renderer = std::make_unique<Renderer>();
        target = std::make_unique<RenderTarget>(64, 64);
        stage = rt::make<Stage>(64, 64, 0xffffff);
    }
    // Tests that replace stage still render through this same renderer and target.
    Surface frame() {
        renderer->renderStage(*stage, 64, 64, target->framebuffer());
        return renderer->readStage();
    }
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<RenderTarget> target;
    rt::Ref<Stage> stage;
};

TEST_F(RendererPixels, SolidAndAlphaCompositing) {
    stage->addChild(rect(4, 4, 30, 30, 0xff0000));
    stage->addChild(rect(20, 20, 30, 30, 0x0000ff, 0.5));
    // The black child sits at (18, 45) on the stage and takes the group's half alpha along with
    // the green fill.
    auto group = rect(8, 40, 20, 20, 0x00ff00);
    group->set_alpha(0.5);
    group->addChild(rect(10, 5, 30, 10, 0x000000));
    stage->addChild(group);
    Surface f = frame();
    // (10, 10) is under the opaque red only, (45, 25) under the half blue only, and (25, 30) under
    // both, where half blue over ff0000 leaves about 7f in red and blue.
    EXPECT_EQ(f.at(10, 10), 0xffff0000u);
    EXPECT_LE(test::channelDistance(f.at(45, 25), 0xff7f7fffu), 1);  // half blue over white
    EXPECT_LE(test::channelDistance(f.at(25, 30), 0xff7f007fu), 1);  // half blue over red
    test::expectMatchesReference(f, "solid_alpha");
}

TEST_F(RendererPixels, ColorTransformsMultiplyAndOffset) {
    auto a = rect(4, 4, 24, 24, 0x808080);
    a->setColorXform({1, 0.5, 0, 1, 0, 0, 128, 0});
    auto b = rect(36, 4, 24, 24, 0xffffff);
    b->setColorXform({0, 1, 1, 0.5, 64, 0, 0, 0});
    stage->addChild(a);
    stage->addChild(b);
    Surface f = frame();
    // Red 0x80 times 1 stays 0x80, green 0x80 times 0.5 gives 0x40, and blue 0x80 times 0 plus 128
    // gives 0x80.
    EXPECT_LE(test::channelDistance(f.at(10, 10), 0xff804080u), 1);
    test::expectMatchesReference(f, "color_transform");
}

TEST_F(RendererPixels, MasksAndScrollRects) {
    maskByCircle(*stage, rect(0, 0, 32, 64, 0xff0000), 16, 32, 12);
    auto scrolled = rect(36, 4, 40, 40, 0x0000ff);
    scrolled->addChild(rect(10, 10, 10, 10, 0x00ff00));
    // The scroll rectangle shows local 8..28 at the sprite's place (36, 4), so the green child at
    // local 10..20 lands at 38..48 and the view ends at x 56.
    scrolled->set_scrollRect(rt::make<Rectangle>(8, 8, 20, 20));
    stage->addChild(scrolled);
    Surface f = frame();
    EXPECT_EQ(f.at(16, 32), 0xffff0000u);
    EXPECT_EQ(f.at(2, 2), 0xffffffffu);  // outside the mask
    EXPECT_EQ(f.at(40, 8), 0xff00ff00u);  // the child, scrolled to the corner
    EXPECT_EQ(f.at(58, 8), 0xffffffffu);  // beyond the scroll rectangle
    test::expectMatchesReference(f, "mask_scroll");
}

TEST_F(RendererPixels, AMaskOnALayerKeepsItsEdgeSoft) {
    // Drawn directly, a mask cuts pixels whole; drawn through a layer, the edge takes the
    // mask's coverage, and nothing passes beyond what the mask covers.
    for (const char* mode : {"normal", "layer"}) {
        SCOPED_TRACE(mode);
        // Each mode gets a new stage so that the first pass's children are gone.
        stage = rt::make<Stage>(64, 64, 0xffffff);
        auto masked = rect(0, 0, 64, 64, 0xff0000);
        masked->set_blendMode(rt::String(mode));
        maskByCircle(*stage, masked, 32, 32, 20);
        Surface f = frame();
        EXPECT_EQ(f.at(32, 32), 0xffff0000u);
        EXPECT_EQ(f.at(32, 10), 0xffffffffu);  // two pixels beyond the circle
        EXPECT_EQ(f.at(5, 5), 0xffffffffu);
        int between = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) between += f.at(x, y) != 0xffff0000u && f.at(x, y) != 0xffffffffu;
        if (std::string(mode) == "layer") EXPECT_GT(between, 60);  // most of the circle's edge
        else EXPECT_EQ(between, 0);
    }
}

TEST_F(RendererPixels, BlendModes) {
    const char* modes[] = {"normal",     "add",      "multiply", "screen",  "lighten",   "darken",
                           "difference", "subtract", "invert",   "overlay", "hardlight", "layer"};
    for (int i = 0; i < 12; ++i) {
        // Cell i sits at column i % 4 and row i / 4 of 16-pixel squares from y 8. Difference is i
        // = 6 at (32, 24), whose top covers (36..48, 28..36); there the channels give |cc-33|,
        // |99-66|, |33-cc| = 993399.
        double x = (i % 4) * 16, y = (i / 4) * 16 + 8;
        stage->addChild(rect(x, y, 16, 16, 0x3366cc));
        auto top = rect(x + 4, y + 4, 12, 8, 0xcc9933);
        top->set_blendMode(rt::String(modes[i]));
        stage->addChild(top);
    }
    // Alpha and erase cut into their layer.
    auto layer = rect(0, 56, 64, 8, 0x008000);
    layer->set_blendMode(rt::String("layer"));
    // The cut sits at (8..24, 56..64) on the stage. Erasing half of 008000 over white gives about
    // 7f, bf, 7f.
    auto cut = rect(8, 0, 16, 8, 0x000000, 0.5);
    cut->set_blendMode(rt::String("erase"));
    layer->addChild(cut);
    stage->addChild(layer);
    Surface f = frame();
    EXPECT_LE(test::channelDistance(f.at(6, 14), 0xffcc9933u), 1);  // normal
    EXPECT_LE(test::channelDistance(f.at(22, 14), 0xffffffffu), 1);  // add: each channel sums to ff
    EXPECT_LE(test::channelDistance(f.at(38, 30), 0xff993399u), 2);  // difference
    EXPECT_LE(test::channelDistance(f.at(12, 60), 0xff7fbf7fu), 2);  // half erased green over white
    test::expectMatchesReference(f, "blend_modes");
}

// The copy of the destination is kept from frame to frame; each frame's pass reads its own
// pixels, whatever the size it copies.
TEST_F(RendererPixels, ADestinationBlendReadsEachFramesPixels) {
    auto below = rect(0, 0, 64, 64, 0x3366cc);
    auto top = rect(8, 8, 40, 40, 0xcc9933);
    top->set_blendMode(rt::String("difference"));
    stage->addChild(below);
    stage->addChild(top);
    EXPECT_LE(test::channelDistance(frame().at(20, 20), 0xff993399u), 2);
    // The second frame turns the backdrop white and narrows the top to x 8..18. At (12, 20), ff
    // minus cc9933 gives 3366cc per channel, and (30, 20), no longer under the top, stays white.
    below->get_graphics()->clear();
    below->get_graphics()->beginFill(0xffffff, 1);
    below->get_graphics()->drawRect(0, 0, 64, 64);
    top->set_width(10);
    Surface f = frame();
    EXPECT_LE(test::channelDistance(f.at(12, 20), 0xff3366ccu), 2);  // white minus the top
    EXPECT_EQ(f.at(30, 20), 0xffffffffu);
}

TEST_F(RendererPixels, FiltersOnAnObject) {
    auto blurred = rect(8, 8, 16, 16, 0x000000);
    auto filters = rt::make<rt::Array>();
    filters->push(rt::Dynamic(rt::make<BlurFilter>(6, 6, 1)));
    blurred->set_filters(rt::Dynamic(filters));
    auto shadowed = rect(36, 8, 16, 16, 0xff0000);
    auto shadow = rt::make<rt::Array>();
    shadow->push(rt::Dynamic(rt::make<DropShadowFilter>()));
    shadowed->set_filters(rt::Dynamic(shadow));
    stage->addChild(blurred);
    stage->addChild(shadowed);
    Surface f = frame();
    EXPECT_NE(f.at(8, 8), 0xff000000u);  // the edge is soft
    EXPECT_EQ(f.at(16, 16), 0xff000000u);
    EXPECT_EQ(f.at(40, 12), 0xffff0000u);
    test::expectMatchesReference(f, "filters", 4);
}

TEST_F(RendererPixels, BitmapDataDrawOfASprite) {
    auto sprite = rect(0, 0, 16, 16, 0x0000ff);
    sprite->addChild(rect(8, 8, 8, 8, 0xff0000));
    auto data = rt::make<BitmapData>(32, 32, true, 0xff00ff00u);
    // The sprite is translated by (4, 4): blue covers 4..20, the red child 12..20, and (0, 0)
    // keeps the green fill.
    auto m = rt::make<Matrix>(1, 0, 0, 1, 4, 4);
    data->draw(rt::Dynamic(sprite), m.get(), nullptr, rt::String(), nullptr, false);
    EXPECT_EQ(data->getPixel32(0, 0), 0xff00ff00u);
    EXPECT_EQ(data->getPixel32(6, 6), 0xff0000ffu);
    EXPECT_EQ(data->getPixel32(14, 14), 0xffff0000u);
    auto bitmap = rt::make<Bitmap>(data);
    bitmap->set_x(16);
    bitmap->set_y(16);
    stage->addChild(bitmap);
    test::expectMatchesReference(frame(), "bitmapdata_draw");
}

TEST_F(RendererPixels, OneBitmapDataBatchesAndStaticScenesCostNoRaster) {
    auto data = rt::make<BitmapData>(4, 4, true, 0x80ff0000u);
    for (int i = 0; i < 200; ++i) {
        auto b = rt::make<Bitmap>(data);
        b->set_x(i % 60);
        b->set_y(i / 4);
        b->set_rotation(i * 7);
        stage->addChild(b);
    }
    for (int i = 0; i < 20; ++i) stage->addChild(rect(i, i, 10, 10, 0x00ff00, 0.5));
    frame();
    const uint64_t rasters = Graphics::totalRasterizations();
    // The second frame of an unchanged scene must not add to the global rasterisation count or
    // upload anything.
    frame();
    EXPECT_EQ(Graphics::totalRasterizations(), rasters);
    EXPECT_EQ(renderer->frameStats().uploads, 0u);
    EXPECT_LE(renderer->frameStats().drawCalls, 2u);  // the bitmaps, then the shapes from one atlas page
    // Removing the 20 shapes leaves the 200 bitmaps of one BitmapData, which is one draw call of
    // 200 quads.
    stage->removeChildren(200);
    frame();
    EXPECT_EQ(renderer->frameStats().drawCalls, 1u);
    EXPECT_EQ(renderer->frameStats().quads, 200u);
}

// A cached group draws what the same group draws as one layer (its alpha on the composite, as
// a cached bitmap takes it), and draws its texture anew only when something inside changes or
// its scale does; moving or fading it reuses the texture.
TEST_F(RendererPixels, CacheAsBitmapDrawsOnceAndRedrawsWhatChanged) {
    auto group = rect(6, 6, 24, 24, 0xff0000);
    group->set_alpha(0.75);
    auto child = rect(14, 10, 20, 12, 0x0000ff, 0.5);
    child->set_rotation(30);
    group->addChild(child);
    auto inner = rt::make<Shape>();
    inner->get_graphics()->beginFill(0x00ff00, 1);
    inner->get_graphics()->drawCircle(8, 30, 6);
    group->addChild(inner);
    stage->addChild(group);
    // The group is rendered uncached as a layer to give the expected picture. Normal blending and
    // cacheAsBitmap are then restored so that the next frame draws from the cache.
    auto asLayer = [&] {
        group->set_cacheAsBitmap(false);
        group->set_blendMode(rt::String("layer"));
        Surface f = frame();
        group->set_blendMode(rt::String("normal"));
        group->set_cacheAsBitmap(true);
        return f;
    };
    const Surface direct = asLayer();
    const Surface cached = frame();
    EXPECT_EQ(renderer->frameStats().cacheRedraws, 1u);
    EXPECT_LE(test::maxDistance(cached, direct), 2);
    test::expectMatchesReference(cached, "cache_as_bitmap");

    struct Step {
        const char* what;
        std::function<void()> change;
        size_t redraws;
    };
    const Step steps[] = {
        {"nothing", [] {}, 0},
        {"the group moves",
         [&] {
             group->set_x(20);
             group->set_y(10);
         },
         0},
        {"the group fades", [&] { group->set_alpha(0.5); }, 0},
        {"a child moves", [&] { child->set_x(4); }, 1},
        {"a child's graphics", [&] { inner->get_graphics()->drawRect(0, 0, 4, 4); }, 1},
        {"a child's alpha", [&] { inner->set_alpha(0.5); }, 1},
        {"a child's filters",
         [&] { inner->set_filters(rt::Dynamic(rt::makeArray({rt::Dynamic(rt::make<BlurFilter>(2, 2, 1))}))); }, 1},
        {"a new child", [&] { group->addChild(rect(0, 0, 3, 3, 0)); }, 1},
        {"the group's scale", [&] { group->set_scaleX(0.5); }, 1},
        {"its own graphics", [&] { group->get_graphics()->drawRect(30, 30, 2, 2); }, 1},
    };
    for (const Step& step : steps) {
        step.change();
        const Surface f = frame();
        EXPECT_EQ(renderer->frameStats().cacheRedraws, step.redraws) << step.what;
        EXPECT_LE(test::maxDistance(f, asLayer()), 2) << step.what;
        frame();  // the cache went with the frame that did not use it
    }
}

TEST_F(RendererPixels, OddValuesDrawNothingOddAndNeverFail) {
    auto huge = rect(8, 8, 8, 8, 0x000000);
    auto filters = rt::make<rt::Array>();
    // Covers a blur of a million, a NaN x, coordinates of plus or minus 1e12 under a blend that
    // reads the destination, and a zero y scale. The frame must still finish with (60, 60)
    // untouched.
    filters->push(rt::Dynamic(rt::make<BlurFilter>(1e6, 1e6, 3)));
    huge->set_filters(rt::Dynamic(filters));
    auto lost = rect(0, 0, 8, 8, 0xff0000);
    lost->set_x(std::nan(""));
    auto far = rect(1e12, -1e12, 8, 8, 0xff0000);
    far->set_blendMode(rt::String("difference"));
    auto flat = rect(0, 0, 8, 8, 0xff0000);
    flat->set_scaleY(0);
    for (auto& o : {huge, lost, far, flat}) stage->addChild(o);
    Surface f = frame();
    EXPECT_EQ(f.at(60, 60), 0xffffffffu);
}

TEST_F(RendererPixels, NineSliceGridKeepsTheCorners) {
    auto panel = rt::make<Sprite>();
    auto g = panel->get_graphics();
    g->beginFill(0x000000, 1);
    g->drawRect(0, 0, 30, 30);
    g->beginFill(0xff0000, 1);
    g->drawRect(10, 10, 10, 10);
    panel->set_scale9Grid(rt::make<Rectangle>(10, 10, 10, 10));
    panel->set_x(2);
    panel->set_y(2);
    // Scaled 2 by 1.5, the panel is 60 by 45. The 10-pixel corners keep their size, and the red
    // middle spans 10..50 across and 10..35 down, so local (55, 40) lies in the black border.
    panel->set_scaleX(2);
    panel->set_scaleY(1.5);
    stage->addChild(panel);
    Surface f = frame();
    EXPECT_EQ(f.at(2 + 5, 2 + 5), 0xff000000u);  // a corner, 10 pixels wide as drawn
    EXPECT_EQ(f.at(2 + 12, 2 + 12), 0xffff0000u);  // the middle starts at 10
    EXPECT_EQ(f.at(2 + 48, 2 + 30), 0xffff0000u);  // ... and ends 10 before the right edge at 60
    EXPECT_EQ(f.at(2 + 55, 2 + 40), 0xff000000u);
    EXPECT_EQ(f.at(2 + 61, 2 + 20), 0xffffffffu);
}

}  // namespace
}  // namespace nme
