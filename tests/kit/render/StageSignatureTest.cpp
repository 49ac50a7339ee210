// What the loop redraws: the stage's signature holds while nothing that shows changes, and
// moves with each thing that does; a stage with nothing visible shows nothing.
#include <gtest/gtest.h>

#include <functional>

#include "kit/display/Graphics.hpp"
#include "kit/display/Shape.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/filters/BlurFilter.hpp"
#include "kit/render/StageSignature.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {
namespace {

TEST(StageSignature, HoldsForAStillStageAndMovesWithEveryVisibleChange) {
    auto stage = rt::make<Stage>(64, 48, 0x102030);
    auto group = rt::make<Sprite>();
    auto shape = rt::make<Shape>();
    group->addChild(shape);
    stage->addChild(group);
    EXPECT_FALSE(stageShowsAnything(*stage));  // an empty shape in an empty sprite
    shape->get_graphics()->beginFill(0xff0000, 1);
    shape->get_graphics()->drawRect(0, 0, 10, 10);
    EXPECT_TRUE(stageShowsAnything(*stage));
    group->set_visible(false);
    EXPECT_FALSE(stageShowsAnything(*stage));
    group->set_visible(true);

    auto signature = [&] { return stageSignature(*stage, 64, 48, geom::Affine{}); };
    const uint64_t still = signature();
    EXPECT_EQ(signature(), still);
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a child moves", [&] { shape->set_x(3); }},
        {"a parent fades", [&] { group->set_alpha(0.5); }},
        {"the drawing changes", [&] { shape->get_graphics()->drawRect(20, 20, 4, 4); }},
        {"the blend mode", [&] { shape->set_blendMode("add"); }},
        {"a child is added", [&] { group->addChild(rt::make<Shape>()); }},
        {"the stage colour", [&] { stage->set_color(0x000000); }},
    };
    uint64_t before = still;
    for (const auto& [what, change] : changes) {
        change();
        const uint64_t after = signature();
        EXPECT_NE(after, before) << what;
        EXPECT_EQ(signature(), after) << what << ", then still";
        before = after;
    }
    EXPECT_NE(stageSignature(*stage, 65, 48, geom::Affine{}), before);  // the window's size
    EXPECT_NE(stageSignature(*stage, 64, 48, geom::Affine{2, 0, 0, 2, 0, 0}), before);  // the view

    // A filter's parameters may change in place: a stage with one is drawn every frame.
    shape->set_filters(rt::Dynamic(rt::makeArray({rt::Dynamic(rt::make<BlurFilter>(4, 4, 1))})));
    EXPECT_NE(signature(), signature());
}

}  // namespace
}  // namespace nme
