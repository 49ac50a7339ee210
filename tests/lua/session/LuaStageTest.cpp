// The stage proxy and window proxy forward to the real stage and its window.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/app/Window.hpp"
#include "kit/display/InputRouter.hpp"
#include "kit/display/Stage.hpp"
#include "kit/text/TextField.hpp"
#include "lua/LuaManager.hpp"
#include "lua/LuaStage.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Reflect.hpp"

namespace {

using kestrin::lua::LuaManager;
using kestrin::lua::LuaStage;

// Before each test, a 320x200 stage whose window is titled "first" becomes the real stage; after
// each test the real stage is set back to null.
struct StageProxy : ::testing::Test {
    rt::Ref<nme::Stage> stage = rt::make<nme::Stage>(320, 200, 0x123456);
    rt::Ref<nme::Window> window = rt::make<nme::Window>();
    void SetUp() override {
        stage->setWindow(rt::Dynamic(window));
        window->set_title(rt::String("first"));
        LuaManager::setRealStage(stage);
    }
    void TearDown() override { LuaManager::setRealStage(nullptr); }
};

// Accepted rates run from 12 to 1000 inclusive. 11.99, 1000.5 and NaN are refused with the range
// message, and the stage keeps the last accepted rate, 500.
TEST_F(StageProxy, FrameRateRangeIsChecked) {
    auto proxy = rt::make<LuaStage>();
    EXPECT_EQ(proxy->set_frameRate(12), 12);
    EXPECT_NO_THROW(proxy->set_frameRate(1000));  // accepted; the value is the one the stage reports
    EXPECT_EQ(proxy->set_frameRate(500), 500);
    for (double bad : {11.99, 1000.5, std::nan("")}) {
        try {
            proxy->set_frameRate(bad);
            ADD_FAILURE() << bad;
        } catch (const rt::Thrown& e) {
            EXPECT_EQ(rt::toString(e.value()).str(), "Frame rate must be in 12...1000 range");
        }
        EXPECT_EQ(stage->get_frameRate(), 500);
    }
}

// Reads go to the real stage. A write to the read-only stageWidth is ignored without an error,
// while color is written through. Two proxies share one stage3Ds object, but each has its own
// window proxy over the same window.
TEST_F(StageProxy, PropertiesAreTheRealStagesAndReadOnlyOnesIgnoreWrites) {
    auto a = rt::make<LuaStage>(), b = rt::make<LuaStage>();
    rt::Dynamic pa(a);
    EXPECT_EQ(rt::getField(pa, rt::String("stageWidth")).asInt(), 320);
    rt::setField(pa, rt::String("stageWidth"), rt::Dynamic(5));
    EXPECT_EQ(a->get_stageWidth(), 320);
    EXPECT_EQ(a->set_color(0xff00ff), 0xff00ff);
    EXPECT_EQ(stage->get_color(), 0xff00ff);
    EXPECT_EQ(a->get_stage3Ds().get(), b->get_stage3Ds().get());
    EXPECT_NE(a->get_window().get(), b->get_window().get());
    EXPECT_EQ(b->get_window()->get_title().str(), "first");
}

// The proxy hides its parent even when it is added under the stage. A listener added through the
// proxy with the generic callMethod lands on the real stage, not the proxy. Removing it through
// the proxy takes it off the stage.
TEST_F(StageProxy, ListenersLandOnTheRealStageAndParentIsHidden) {
    auto proxy = rt::make<LuaStage>();
    stage->addChild(proxy);
    EXPECT_FALSE(proxy->get_parent());
    rt::Dynamic fn(rt::makeFunction(1, [](rt::Args) { return rt::Dynamic(); }));
    const rt::Dynamic args[] = {rt::Dynamic(rt::String("ping")), fn};
    rt::callMethod(rt::Dynamic(proxy), rt::String("addEventListener"), rt::Args(args));
    EXPECT_TRUE(stage->hasEventListener(rt::String("ping")));
    EXPECT_FALSE(proxy->hasEventListener(rt::String("ping")));
    proxy->removeEventListener(rt::String("ping"), fn);
    EXPECT_FALSE(stage->hasEventListener(rt::String("ping")));
    stage->removeChild(proxy);
}

// Setting focus through the proxy sets the real stage's focus, and text typed through the stage's
// input router reaches that field. A non-object value throws. Both null and the proxy itself clear
// the focus.
TEST_F(StageProxy, FocusIsTheRealStagesAndTakesTyping) {
    auto proxy = rt::make<LuaStage>();
    stage->addChild(proxy);
    auto field = rt::make<nme::TextField>();
    field->set_type(rt::String("input"));
    proxy->addChild(field);
    rt::Dynamic p(proxy);
    rt::setField(p, rt::String("focus"), rt::Dynamic(field));
    EXPECT_EQ(stage->get_focus().get(), field.get());
    EXPECT_EQ(rt::getField(p, rt::String("focus")).as<nme::TextField>(), field.get());
    stage->input().textInput(rt::String("hi"));
    EXPECT_EQ(field->get_text().str(), "hi");
    EXPECT_THROW(rt::setField(p, rt::String("focus"), rt::Dynamic(42)), rt::Thrown);
    EXPECT_EQ(stage->get_focus().get(), field.get());  // a refused value changes nothing
    // Setting the proxy itself as focus clears focus, and focus then reads back as null, not as
    // the proxy.
    for (const rt::Dynamic& none : {rt::Dynamic(), rt::Dynamic(proxy)}) {
        rt::setField(p, rt::String("focus"), rt::Dynamic(field));
        rt::setField(p, rt::String("focus"), none);
        EXPECT_FALSE(stage->get_focus());
        EXPECT_TRUE(rt::getField(p, rt::String("focus")).isNull());
    }
    stage->removeChild(proxy);
}

// Setting x on the window proxy is not passed on, so the window stays at 0. setPosition and title
// do reach the window, and y is read back from it.
TEST_F(StageProxy, WindowProxyMovesAndRetitlesTheWindow) {
    rt::Dynamic w(rt::make<LuaStage>()->get_window());
    rt::setField(w, rt::String("x"), rt::Dynamic(40));
    EXPECT_EQ(window->get_x(), 0);
    const rt::Dynamic at[] = {rt::Dynamic(7), rt::Dynamic(9)};
    rt::callMethod(w, rt::String("setPosition"), rt::Args(at));
    EXPECT_EQ(window->get_x(), 7);
    EXPECT_EQ(rt::getField(w, rt::String("y")).asInt(), 9);
    rt::setField(w, rt::String("title"), rt::Dynamic(rt::String("second")));
    EXPECT_EQ(window->get_title().str(), "second");
}

}  // namespace
