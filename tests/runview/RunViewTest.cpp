// A run from run mode to its exit callback, on a stage without a window.
#include <gtest/gtest.h>

#include "kit/display/Stage.hpp"
#include "lua/LuaJIT.hpp"
#include "runview/RunView.hpp"

namespace {

using kestrin::lua::LuaManager;
using kestrin::runview::RunView;

TEST(RunView, ExitRestoresTheStageAndCallsTheExitCallback) {
    kestrin::LuaJIT::initialize();
    auto stage = rt::make<nme::Stage>(320, 200, 0x101010);
    LuaManager::setRealStage(stage);
    std::vector<int> got;
    auto view = rt::make<RunView>(rt::Dynamic(rt::makeFunction(3, [&](rt::Args a) {
        got = {rt::arg(a, 0).asInt(), rt::arg(a, 1).asBool(), rt::arg(a, 2).asBool()};
        return rt::Dynamic();
    })));
    view->switchToRunMode(false);
    EXPECT_EQ(stage->get_numChildren(), 1);
    view->runLua(rt::String("Lib.Media.Display.stage.color = 0xff0000\n"
                            "Lib.Media.Display.stage:addEventListener('enterFrame', function() end)\n"
                            "Lib.Media.System.exit(3)"),
                 rt::String("/Main.lua"));
    for (int i = 0; i < 5 && got.empty(); ++i) stage->broadcast(rt::String("enterFrame"));
    EXPECT_EQ(got, (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(stage->get_numChildren(), 0);
    EXPECT_EQ(stage->get_color(), 0xffffff);
    EXPECT_FALSE(stage->hasEventListener(rt::String("enterFrame")));
    EXPECT_FALSE(view->luaSprite);
    LuaManager::setRealStage(nullptr);
}

}  // namespace
