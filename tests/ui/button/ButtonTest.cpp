// The SVG button: its nominal size and background, faces built from SVG text and laid out for
// the button, toggling, a face that fails to build, and destroy.
#include <gtest/gtest.h>

#include "kit/events/MouseEvent.hpp"
#include "runtime/core/Error.hpp"
#include "ui/button/Button.hpp"

namespace {

using kestrin::ui::Button;

const char* kIcon = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
  <rect x="2" y="2" width="20" height="20" fill="#336699"/></svg>)svg";
const char* kOther = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
  <circle cx="5" cy="5" r="4" fill="red"/></svg>)svg";

void click(Button& b) { b.dispatchEvent(rt::make<nme::MouseEvent>(rt::String("click"))); }

TEST(Button, NominalSizeBackgroundAndFaceSize) {
    auto b = rt::make<Button>();
    EXPECT_EQ(b->get_width(), 60);
    EXPECT_EQ(b->get_height(), 40);
    EXPECT_TRUE(b->buttonMode);
    EXPECT_FALSE(b->mouseChildren);
    // The 2-unit border reaches past the 60 x 40 rectangle; without a border only the fill remains.
    EXPECT_GT(b->DisplayObject::get_width(), 60);
    b->set_borderThick(0);
    EXPECT_DOUBLE_EQ(b->DisplayObject::get_width(), 60);
    struct Case {
        double w, h, border;
        int size;
    } cases[] = {{60, 40, 1, 38}, {25.4, 30, 1, 23}, {10, 10, 0, 10}, {3, 3, 2, -1}};
    for (const auto& c : cases) {
        b->_width = c.w;
        b->_height = c.h;
        EXPECT_EQ(b->faceSize(c.border), c.size) << c.w << "x" << c.h;
    }
}

TEST(Button, AFaceIsBuiltOnceCentredAndLaidOutAgainOnResize) {
    auto b = rt::make<Button>();
    b->set_svg(rt::String(kIcon));
    ASSERT_TRUE(b->face.sprite);
    auto data = b->face.data;
    EXPECT_EQ(b->face.sprite->parentLink(), b.get());
    EXPECT_EQ(data->mOwnerWidth, 38);  // laid out for the 38 x 38 square
    EXPECT_GT(b->face.minWidth, 0);
    EXPECT_DOUBLE_EQ(b->face.sprite->get_x(), (60 - b->face.minWidth) * 0.5);
    b->set_svg(rt::String(kIcon));  // the same text: nothing is rebuilt
    EXPECT_EQ(b->face.data, data);
    b->set_width(100);
    b->set_height(80);
    EXPECT_EQ(b->face.data, data);
    EXPECT_EQ(data->mOwnerWidth, 78);
    EXPECT_DOUBLE_EQ(b->face.sprite->get_x(), (100 - b->face.minWidth) * 0.5);  // the size recorded at build
    b->set_svg(rt::String());
    EXPECT_FALSE(b->face.sprite);
    EXPECT_FALSE(b->face.data);
    EXPECT_EQ(b->get_numChildren(), 0);
}

TEST(Button, ToggleModeSwapsTheFaces) {
    auto b = rt::make<Button>();
    b->set_svg(rt::String(kIcon));
    b->set_svgToggle(rt::String(kOther));
    EXPECT_TRUE(b->face.sprite->get_visible());
    EXPECT_FALSE(b->toggleFace.sprite->get_visible());
    click(*b);  // not in toggle mode: nothing changes
    EXPECT_FALSE(b->toggle);
    b->set_toggle(true);  // toggled, but toggle mode is off: the svg face stays
    EXPECT_TRUE(b->face.sprite->get_visible());
    b->set_toggle(false);
    b->toggleMode = true;
    click(*b);
    EXPECT_TRUE(b->toggle);
    EXPECT_FALSE(b->face.sprite->get_visible());
    EXPECT_TRUE(b->toggleFace.sprite->get_visible());
    click(*b);
    EXPECT_TRUE(b->face.sprite->get_visible());
    EXPECT_FALSE(b->toggleFace.sprite->get_visible());
}

TEST(Button, AFaceThatFailsLeavesNothingHalfBuilt) {
    auto b = rt::make<Button>();
    b->set_svg(rt::String(kIcon));
    for (const char* bad : {"<svg width='10' height='10'><rect", "<html/>", "::bad template"}) {
        EXPECT_THROW(b->set_svg(rt::String(bad)), rt::Thrown) << bad;
        EXPECT_FALSE(b->face.data);
        EXPECT_FALSE(b->face.renderer);
        EXPECT_FALSE(b->face.sprite);
        EXPECT_EQ(b->get_svg().str(), bad);
        // Later size changes and toggles find no face to lay out.
        b->set_width(b->get_width() + 1);
        b->toggleMode = true;
        click(*b);
        click(*b);
    }
    EXPECT_EQ(b->get_numChildren(), 0);
    b->set_svg(rt::String(kIcon));  // a good face afterwards builds as usual
    EXPECT_TRUE(b->face.sprite);
}

TEST(Button, DestroyDropsFacesListenersParentAndDrawing) {
    auto parent = rt::make<nme::Sprite>();
    auto b = rt::make<Button>();
    parent->addChild(b);
    int clicks = 0;
    nme::listen(*b, rt::String("click"), [&](nme::Event&) { ++clicks; });
    b->set_svg(rt::String(kIcon));
    b->destroy();
    EXPECT_EQ(b->parentLink(), nullptr);
    EXPECT_FALSE(b->face.sprite);
    EXPECT_TRUE(b->get_svg().isNull());
    click(*b);
    EXPECT_EQ(clicks, 0);
    b->set_width(200);  // never drawn again
    EXPECT_DOUBLE_EQ(b->DisplayObject::get_width(), 0);
}

}  // namespace
