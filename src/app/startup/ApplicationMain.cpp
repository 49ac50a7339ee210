#include "app/startup/ApplicationMain.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/startup/ApplicationBoot.hpp"
#include "app/startup/StopRequests.hpp"
#include "app/startup/TemplateMode.hpp"
#include "kit/app/Application.hpp"
#include "kit/app/Assets.hpp"
#include "kit/app/Lib.hpp"
#include "kit/app/MainLoop.hpp"
#include "lua/LuaManager.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/StandardOutput.hpp"

namespace kestrin::startup {

namespace {

rt::String failure;  // main thread only

// The bundle's files the kit's asset layer hands out by id; every other project file is read by
// path below assets/project.
const char* const kAssetList[][2] = {
    {"assets/config.xml", "TEXT"},
    {"assets/project/Main.lua", "TEXT"},
};

}  // namespace

void ApplicationMain::fail(const rt::String& message) {
    if (failure.isNull()) failure = message;
    nme::Lib::exit(255);
}

// The bundle becomes the working folder, so project paths resolve below it. A snapshot path
// given relative to where the player was started keeps meaning that folder, and scripts find
// that folder in KESTRIN_START_FOLDER.
void ApplicationMain::enterBundle(const std::string& bundle) {
    TemplateMode::setBundleLabel(bundle);
    std::error_code here;
    if (std::string started = std::filesystem::current_path(here).string(); !here)
        ::setenv("KESTRIN_START_FOLDER", started.c_str(), 1);
    if (const char* shot = std::getenv("KESTRIN_SNAPSHOT"); shot && *shot && shot[0] != '/') {
        std::error_code ec;
        std::string absolute = std::filesystem::absolute(shot, ec).string();
        if (!ec) ::setenv("KESTRIN_SNAPSHOT", absolute.c_str(), 1);
    }
    if (::chdir(bundle.c_str()) != 0)
        rt::throwError(rt::String("Missing start-up settings " + bundle + "/assets/config.xml"));
}

void ApplicationMain::registerAssets() {
    for (const auto& [id, kind] : kAssetList)
        nme::Assets::registerAsset(rt::String(id), rt::String(id), rt::String(kind));
}

int ApplicationMain::main(const std::string& bundle) {
    enterBundle(bundle);
    nme::Application::setPackage(rt::String("kestrin"), rt::String("Kestrin"), rt::String("org.kestrin.player"),
                                 rt::String("1.0.0"));
    registerAssets();
    nme::Application::setFixedOrientation(nme::Application::OrientationAny);
    nme::Lib::setExitAtEnd(false);
    StopRequests::install([](int status) { TemplateMode::quit(status); });
    // Output nobody reads holds no end of the run up.
    rt::io::StandardOutput::setEndingTest(
        [] { return StopRequests::requested() || lua::LuaManager::endOfRunComing(); });
    nme::MainLoop::setQuitHandler([] { StopRequests::windowClosed(); });
    auto onLoaded = rt::makeFunction(0, [](rt::Args) -> rt::Dynamic {
        ApplicationBoot::start();
        return rt::Dynamic();
    });
    const int flags = nme::Lib::RESIZABLE | nme::Lib::HARDWARE | nme::Lib::DEPTH_BUFFER | nme::Lib::STENCIL_BUFFER;
    int code = nme::Lib::create(rt::Dynamic(onLoaded), kWidth, kHeight, kFrameRate, kBackground, flags,
                                rt::String(kTitle), rt::Dynamic(), rt::Dynamic());
    if (!failure.isNull()) rt::throwError(failure);
    return code;
}

}  // namespace kestrin::startup
