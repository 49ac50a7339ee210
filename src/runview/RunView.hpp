#pragma once
// Shows one Lua run at a time: owns the run's session manager and stage proxy, starts the run's
// session, ends the run when the script asks, restores the stage and then hands the exit code,
// the restart flag and the console flag to its exit callback.
#include <functional>

#include "kit/display/Sprite.hpp"
#include "lua/LuaManager.hpp"
#include "lua/LuaStage.hpp"

namespace kestrin::runview {

class RunView : public rt::Object {
    RT_CLASS(RunView)
public:
    static constexpr int kBackgroundColor = 0xffffff;

    // onReady(code, restart, console): called once a run has ended and the stage is restored.
    explicit RunView(const rt::Dynamic& onReady);

    // What a run with a console needs from the console's own files, which fill it in when they
    // are part of the build. `build` draws the console into `consoleSprite` (already on the
    // stage, above the stage proxy); `tearDown` releases what it made there, before the run view
    // takes `consoleSprite` off the stage at the end of the run.
    struct ConsoleAttachment {
        std::function<void(RunView&)> build;
        std::function<void(RunView&)> tearDown;
        std::function<rt::Object*(const RunView&)> shown;  // the console shown, or null
    };
    static ConsoleAttachment& consoleAttachment();

    void switchToRunMode(bool console);
    void runLua(const rt::String& script, const rt::String& path);
    void luaExit(int code, bool restart);
    void clearRunMode(int code, bool restart, bool console);
    // The shown console's own operations; nothing while none is shown.
    void drawConsole();
    void scrollConsoleLog(double dy);

    rt::Ref<lua::LuaStage> luaSprite;
    bool console = true;
    rt::Ref<nme::Sprite> consoleSprite;  // the console's container while a run with a console is shown
    rt::Ref<lua::LuaManager> luaManager;
    rt::Dynamic onReady;

private:
    void completeRun(int code, bool restart, bool console);
    rt::Dynamic printFunction() const;
    rt::Dynamic consolePrintFunction() const;
    void attachConsole();
    void detachConsole();
};

}  // namespace kestrin::runview
