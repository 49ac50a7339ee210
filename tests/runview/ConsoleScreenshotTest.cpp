// A run view with its console, drawn headless: the panel, a message, and both button icons.
#include <gtest/gtest.h>

#include "kit/render/OffscreenContext.hpp"
#include "kit/render/Renderer.hpp"
#include "lua/LuaJIT.hpp"
#include "runview/Console.hpp"
#include "runview/RunView.hpp"
#include "support/ReferenceImage.hpp"

namespace {

// How many pixels of a rectangle of the frame are close to a colour.
int pixelsNear(const nme::Surface& f, const nme::Rectangle& r, uint32_t rgb) {
    // Counts the pixels in the rectangle whose largest difference from rgb over the three low
    // bytes (shifts 0, 8 and 16) is under 40, so the top byte is ignored; for example p ending
    // c8402b against c0392b differs by 8, 7 and 0 and is counted.
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
        for (int x = int(r.x); x < int(r.x + r.width); ++x) {
            uint32_t p = f.at(x, y);
            int d = 0;
            for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((p >> s) & 255) - int((rgb >> s) & 255)));
            if (d < 40) ++n;
        }
    return n;
}

TEST(ConsoleScreenshot, ThePanelShowsItsMessageAndBothIcons) {
    // The renderer needs a shared offscreen context, so the test stops here when none can be made
    // instead of failing later in the draw.
    ASSERT_NE(nme::OffscreenContext::shared(), nullptr);
    kestrin::LuaJIT::initialize();
    auto stage = rt::make<nme::Stage>(320, 240, 0xffffff);
    kestrin::lua::LuaManager::setRealStage(stage);
    auto view = rt::make<kestrin::runview::RunView>(rt::Dynamic());
    view->switchToRunMode(true);
    view->runLua(rt::String("print('hello console')"), rt::String("/Main.lua"));
    // The console takes one queued message per frame, so three frames are enough for the printed
    // line to be laid out before the draw.
    for (int i = 0; i < 3; ++i) stage->broadcast(rt::String("enterFrame"));
    ASSERT_TRUE(kestrin::runview::consoleOf(*view));
    auto& console = *kestrin::runview::consoleOf(*view);
    ASSERT_TRUE(console.btnSwitchToEdit->face.sprite) << "the exit icon has no face";
    ASSERT_TRUE(console.btnClearLog->face.sprite) << "the clear icon has no face";

    nme::Renderer renderer;
    nme::RenderTarget target(320, 240);
    renderer.renderStage(*stage, 320, 240, target.framebuffer());
    nme::Surface frame = renderer.readStage();

    auto place = [&](kestrin::ui::Button& b) {
        // The button's origin is mapped to stage coordinates so that the rectangle lines up with
        // the pixels of the rendered frame.
        auto p = b.localToGlobal(rt::make<nme::Point>(0, 0).get());
        return nme::Rectangle(p->x, p->y, b.get_width(), b.get_height());
    };
    // The counts are small so that only the icon's presence is checked, whatever its
    // anti-aliasing.
    EXPECT_GT(pixelsNear(frame, place(*console.btnSwitchToEdit), 0xc0392b), 10);  // the exit arrow
    EXPECT_GT(pixelsNear(frame, place(*console.btnClearLog), 0x2a6fb0), 5);  // the clear icon's stripes
    EXPECT_TRUE(matchesReference(frame, "console_with_icons", 24));

    // Ending the run and pumping frames lets the exit finish before the real stage is cleared, so
    // the next test starts without this stage.
    view->luaExit(0, false);
    for (int i = 0; i < 3; ++i) stage->broadcast(rt::String("enterFrame"));
    kestrin::lua::LuaManager::setRealStage(nullptr);
}

}  // namespace
