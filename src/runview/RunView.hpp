#pragma once
// Shows one Lua run at a time: owns the run's session manager and stage proxy, starts the run's
// session, ends the run when the script asks, restores the stage and then hands the exit code,
// the restart flag and the console flag to its exit callback.
#include "lua/LuaManager.hpp"
#include "lua/LuaStage.hpp"

namespace kestrin::runview {

class Console;

class RunView : public rt::Object {
    RT_CLASS(RunView)
public:
    static constexpr int kBackgroundColor = 0xffffff;

    // onReady(code, restart, console): called once a run has ended and the stage is restored.
    explicit RunView(const rt::Dynamic& onReady);

    void switchToRunMode(bool console);
    void runLua(const rt::String& script, const rt::String& path);
    void luaExit(int code, bool restart);
    void clearRunMode(int code, bool restart, bool console);

    rt::Ref<lua::LuaStage> luaSprite;
    bool console = true;
    rt::Ref<lua::LuaManager> luaManager;
    rt::Dynamic onReady;
    rt::Ref<Console> consoleView;  // the output console while a run mode with console is shown

private:
    void completeRun(int code, bool restart, bool console);
    rt::Dynamic printFunction() const;
};

}  // namespace kestrin::runview
