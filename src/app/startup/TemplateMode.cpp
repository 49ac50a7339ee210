#include "app/startup/TemplateMode.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/startup/ApplicationBoot.hpp"
#include "app/startup/StartupSettings.hpp"
#include "kit/app/Assets.hpp"
#include "kit/app/Lib.hpp"
#include "kit/app/Window.hpp"
#include "kit/utils/PollTimer.hpp"
#include "lua/api/LuaProject.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/io/File.hpp"
#include "runtime/io/StandardOutput.hpp"
#include "runview/RunView.hpp"

namespace kestrin::startup {

namespace {

constexpr const char* kSettingsId = "assets/config.xml";
constexpr const char* kProjectRoot = "assets/project";

// What the exit callback needs for as long as the process lives.
struct State {
    std::string bundle = ".";
    rt::String startPath;
    rt::String script;  // read once: a restart runs this text, not the file as it is now
    rt::Ref<runview::RunView> runView;
    rt::Ref<nme::PollTimer> rerun;
    std::optional<int> quitCode;  // set by quit: no run starts again, the process ends with it
};

State& state() {
    static State* s = new State();  // never destroyed: the process ends with _Exit
    return *s;
}

// The value alone, one line: script output and traces reach standard output unadorned.
void plainTrace(const rt::Dynamic& value, const rt::PosInfos*) {
    rt::io::StandardOutput::line(rt::toString(value).view());
}

[[noreturn]] void missing(const char* what, const std::string& relative) {
    rt::throwError(rt::String(std::string("Missing ") + what + " " + state().bundle + "/" + relative));
}

// Only a regular file, as the kit's assets are read: a FIFO there would hold the start-up in its
// open, a device would be read to the read limit.
rt::String readSettingsText() {
    rt::String path = nme::Assets::getPath(rt::String(kSettingsId));
    std::error_code unknown;
    if (path.isNull() || !std::filesystem::exists(path.str(), unknown)) missing("start-up settings", kSettingsId);
    const rt::Ref<rt::Bytes> bytes = rt::File::getRegularBytes(path);
    return rt::String(bytes->view());
}

void setWindowTitle(const rt::String& title) {
    if (title.isNull()) return;
    rt::Ref<nme::Stage> stage = nme::Lib::get_stage();
    if (!stage) return;
    if (auto* window = stage->get_window().as<nme::Window>()) window->set_title(title);
}

// KESTRIN_CONSOLE=1 plays the bundle in the run view's console mode: output and errors in the
// panel over the stage, with its exit and clear buttons; restarts keep the mode.
bool consoleAsked() {
    const char* v = std::getenv("KESTRIN_CONSOLE");
    return v && *v && std::string_view(v) != "0";
}

void runStartScript() {
    State& s = state();
    if (s.runView && !s.quitCode) s.runView->runLua(s.script, s.startPath);
}

}  // namespace

void TemplateMode::setBundleLabel(const std::string& label) { state().bundle = label; }

void TemplateMode::start() {
    State& s = state();
    if (s.runView) return;  // already playing: one run view per process
    ApplicationBoot::layOutStage();
    rt::setTrace(plainTrace);
    StartupSettings settings = StartupSettings::parse(readSettingsText().view());
    s.startPath = settings.startPath;
    rt::Dynamic script = lua::LuaProject::getResource(rt::String(kProjectRoot) + s.startPath, true);
    if (!script.isString()) missing("start script", kProjectRoot + s.startPath.str());
    s.script = script.asString();
    setWindowTitle(settings.title);
    s.runView = rt::make<runview::RunView>(exitHandler());
    s.runView->switchToRunMode(consoleAsked());
    s.runView->runLua(s.script, s.startPath);
}

rt::Dynamic TemplateMode::exitHandler() {
    return rt::Dynamic(rt::makeFunction(3, [](rt::Args a) -> rt::Dynamic {
        auto flag = [](const rt::Dynamic& v) { return !v.isNull() && v.asInt() != 0; };
        const rt::Dynamic& code = rt::arg(a, 0);
        onRunEnded(code.isNull() ? 0 : code.asInt(), flag(rt::arg(a, 1)), flag(rt::arg(a, 2)));
        return rt::Dynamic();
    }));
}

void TemplateMode::onRunEnded(int code, bool restart, bool console) {
    State& s = state();
    // A signal's status replaces the run's own; a closed window (0) only ends a restart: the
    // window of a run that exits with a code of its own may close on the way.
    if (s.quitCode && (restart || *s.quitCode != 0)) code = *s.quitCode;
    if (!restart || s.quitCode) {
        nme::Lib::exit(code);
        return;
    }
    s.runView->switchToRunMode(console);
    if (s.rerun) s.rerun->stop();
    s.rerun = rt::make<nme::PollTimer>(kRestartDelayMs, [] {
        state().rerun->stop();
        runStartScript();
    });
}

void TemplateMode::quit(int code) {
    State& s = state();
    s.quitCode = code;
    if (s.rerun) s.rerun->stop();
    // A run that is shown ends with its teardown (a run already ending hands its end to
    // onRunEnded, which sees quitCode); with none shown there is nothing to tear down.
    if (s.runView && s.runView->luaSprite) s.runView->luaExit(code, false);
    else nme::Lib::exit(code);
}

}  // namespace kestrin::startup
