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
    // Run mode without a console leaves one child on the stage.
    view->switchToRunMode(false);
    EXPECT_EQ(stage->get_numChildren(), 1);
    view->runLua(rt::String("Lib.Media.Display.stage.color = 0xff0000\n"
                            "Lib.Media.Display.stage:addEventListener('enterFrame', function() end)\n"
                            "Lib.Media.System.exit(3)"),
                 rt::String("/Main.lua"));
    // The exit requested by the script completes on a later frame, so at most five frames are
    // pumped until the callback has run.
    for (int i = 0; i < 5 && got.empty(); ++i) stage->broadcast(rt::String("enterFrame"));
    // The exit code 3 reaches the callback, followed by two false flags.
    EXPECT_EQ(got, (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(stage->get_numChildren(), 0);
    // Ending the run puts back a white stage colour, drops the script's enterFrame listener and
    // clears luaSprite.
    EXPECT_EQ(stage->get_color(), 0xffffff);
    EXPECT_FALSE(stage->hasEventListener(rt::String("enterFrame")));
    EXPECT_FALSE(view->luaSprite);
    LuaManager::setRealStage(nullptr);
}

// With a console, output is queued for it (null as "nil", the level kept) and the console the
// attachment drew is taken off the stage when the run ends.
TEST(RunView, ConsoleRunQueuesOutputAndLosesItsConsoleAtTheEnd) {
    kestrin::LuaJIT::initialize();
    auto stage = rt::make<nme::Stage>(320, 200, 0x101010);
    LuaManager::setRealStage(stage);
    // The previous console hooks are saved and put back at the end, so later tests get the real
    // console.
    RunView::ConsoleAttachment saved = RunView::consoleAttachment();
    int built = 0, tornDown = 0;
    // The build hook only counts when consoleSprite is already on the stage as it runs; the
    // teardown hook counts its calls.
    RunView::consoleAttachment() = {[&](RunView& v) { built += v.consoleSprite->get_parent() == stage.get(); },
                                    [&](RunView&) { ++tornDown; }, nullptr};
    bool ended = false;
    auto view = rt::make<RunView>(rt::Dynamic(rt::makeFunction(3, [&](rt::Args) {
        ended = true;
        return rt::Dynamic();
    })));
    view->switchToRunMode(true);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(stage->get_numChildren(), 2);
    view->runLua(rt::String("Lib.Sys.trace('hello')\nprint(nil)\nerror('bad')"), rt::String("/Main.lua"));
    std::vector<std::pair<std::string, int>> queued;
    // The stub hooks read nothing from the queue, so the four records are still queued and can be
    // drained here in order.
    while (view->luaManager->logger->size() > 0) {
        rt::Dynamic m = view->luaManager->logger->pop(false);
        queued.emplace_back(rt::toString(rt::getField(m, rt::String("message"))).str(),
                            rt::getField(m, rt::String("type")).asInt());
    }
    // print prefixes the file and line, nil prints as "nil", and the error and its traceback both
    // carry type 1.
    const std::vector<std::pair<std::string, int>> expected = {{"hello", 0},
                                                               {"[print @/Main.lua]:2: nil", 0},
                                                               {"/Main.lua:3: bad", 1},
                                                               {"stack traceback:\n\t/Main.lua:3: in main chunk", 1}};
    EXPECT_EQ(queued, expected);
    view->luaExit(0, false);
    for (int i = 0; i < 5 && !ended; ++i) stage->broadcast(rt::String("enterFrame"));
    EXPECT_TRUE(ended);
    EXPECT_EQ(tornDown, 1);
    EXPECT_FALSE(view->consoleSprite);
    EXPECT_EQ(stage->get_numChildren(), 0);
    RunView::consoleAttachment() = saved;
    LuaManager::setRealStage(nullptr);
}

}  // namespace
