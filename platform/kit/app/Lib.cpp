/*
 * Implements nme.Lib's statics over file-level state: the root MovieClip, the live stage, the
 * exit-at-end switch and the start time that getTimer reads. create opens SDL for a windowed run,
 * opens the window and installs a lazy renderer starter. It then builds the stage around the root
 * clip, calls onLoaded, runs a MainLoop to its end, tears everything down in order and exits the
 * process unless told not to. exit and chooseExitStatus go through the current loop when one is
 * running.
 */
#include "kit/app/Lib.hpp"

#include <cstdio>

#include "kit/app/MainLoop.hpp"
#include "kit/sdl/SdlLibrary.hpp"
#include "kit/system/System.hpp"
#include "kit/system/UrlOpener.hpp"
#include "kit/utils/PollTimer.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"

namespace nme {

namespace {

// Made on first use and then reused, so children added to current before create are already on the
// stage that create builds.
rt::Ref<MovieClip>& root() {
    static rt::Ref<MovieClip> current = rt::make<MovieClip>();
    return current;
}
rt::Ref<Stage> theStage;
bool exitAtEnd = true;
// Set when this file's statics are initialised; getTimer counts whole milliseconds from that
// point.
double startMs = PollTimer::now();

// Formats create's arguments for the error trace; for example, 800, 600, 60, 0x000000, 0x4, null
// for a resizable window with a null title.
std::string describeWindow(int width, int height, double fps, int color, int flags, const rt::String& title) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%d, %d, %g, 0x%06x, 0x%x, %s", width, height, fps, color, flags,
                  title.isNull() ? "null" : title.c_str());
    return buf;
}

// A window's run opens SDL at its start; a headless one leaves it to whatever first needs it
// (a sound), as it shows nothing and its input comes from the kit's own queue.
void startWindowSystem() {
    // why receives sdl::open's reason for failing. Both a failed open and a failed init throw a
    // script error.
    const char* why = "";
    const sdl::Calls* sdl = sdl::open(&why);
    if (!sdl) rt::throwError(rt::String(std::string("cannot open a window: ") + why));
    if (sdl->init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        rt::throwError(rt::String(std::string("cannot open a window: ") + sdl->getError()));
}

}  // namespace

rt::Ref<MovieClip> Lib::get_current() { return root(); }
rt::Ref<Stage> Lib::get_stage() { return theStage; }
void Lib::setExitAtEnd(bool exitProcess) { exitAtEnd = exitProcess; }

int Lib::create(const rt::Dynamic& onLoaded, int width, int height, double frameRate, int color, int flags,
                const rt::String& title, const rt::Dynamic&, const rt::Dynamic&) {
    RunOptions options = RunOptions::fromEnvironment();
    // Sizes of zero or below default to 800 by 600.
    if (width <= 0) width = 800;
    if (height <= 0) height = 600;
    if (!options.headless) startWindowSystem();
    auto window = rt::make<Window>();
    window->open(title, width, height, options.headless, flags & RESIZABLE);
    int code = 0;
    {
        // The GPU starts with the first frame that shows anything, the first 3D context or the
        // first BitmapData.draw of a display object; a window's at once, as it shows from the start.
        std::unique_ptr<Renderer> renderer;
        // The starter captures the local unique_ptr by reference, so the starter and the current
        // renderer are cleared below before this block destroys the renderer.
        Renderer::setStarter([&] {
            window->startGl();
            renderer = std::make_unique<Renderer>();
            return renderer.get();
        });
        // In a windowed run, asking for the current renderer starts GL at once.
        if (!options.headless) Renderer::current();
        theStage = rt::make<Stage>(width, height, color);
        // Outlives the loop, which releases the stage as it ends: `theStage` is cleared first.
        const rt::Ref<Stage> stage = theStage;
        theStage->set_frameRate(frameRate > 0 ? frameRate : 60);
        theStage->setWindow(rt::Dynamic(window));
        rt::Ref<MovieClip> current = root();
        if (!current->get_loaderInfo()) current->set_loaderInfo(LoaderInfo::create(rt::Dynamic()));
        // Constructed before onLoaded, so the current loop, the stage's host and the main-thread
        // wake handler are already set while the application's setup code runs.
        MainLoop loop(*theStage, *window, options);
        theStage->addChild(current);
        try {
            // An exception from onLoaded is traced with the window arguments and its description,
            // plus the call stack when it is a script throw; the loop still runs afterwards.
            if (!onLoaded.isNull()) rt::callFunction(onLoaded, rt::Args());
        } catch (...) {
            std::string stack;
            try {
                // Rethrows the exception being handled to tell a script throw, which carries a
                // stack, apart from any other exception.
                throw;
            } catch (const rt::Thrown& e) {
                stack = rt::formatCallStack(e.stack());
            } catch (...) {}
            rt::trace(rt::Dynamic(rt::String("Error creating window: (" +
                                             describeWindow(width, height, frameRate, color, flags, title) + ")\n" +
                                             rt::describeCurrentException().str() + "\n" + stack)));
        }
        loop.run();
        code = loop.exitCode();
        // The children go and the global stage is cleared before the starter and the current
        // renderer are dropped; the local stage reference keeps the stage alive until the block
        // ends.
        theStage->removeChildren();
        theStage = nullptr;
        Renderer::setStarter(nullptr);
        Renderer::setCurrent(nullptr);
    }
    window->close();
    // Closes a sound's device too, which the next sound opens afresh.
    if (const sdl::Calls* sdl = sdl::ifOpen()) sdl->quit();
    // Exits with the loop's code unless setExitAtEnd(false) was called; only then does create
    // return.
    if (exitAtEnd) {
        std::fflush(nullptr);
        std::exit(code);
    }
    return code;
}

void Lib::getURL(const rt::Dynamic& request, const rt::String&) {
    // A plain string is taken as the address; otherwise the request's url field is used.
    rt::Dynamic url = request.isString() ? request : rt::getField(request, rt::String("url"));
    std::string text = rt::toString(url).str();
    try {
        openUrl(rt::String(text));
    } catch (...) {
        // A failure to open is traced and never reaches the script.
        rt::trace(rt::Dynamic(rt::String("getURL: cannot open '" + text + "': ") + rt::describeCurrentException()));
    }
}

void Lib::noteFailure() { MainLoop::noteFailure(); }

void Lib::chooseExitStatus(int code) {
    // With no loop running, the status is not recorded.
    if (MainLoop* loop = MainLoop::current()) loop->chooseStatus(code);
}

void Lib::exit(int code) {
    // With a loop running, the exit ends that loop at its next check; otherwise the process ends
    // at once after output is flushed.
    if (MainLoop* loop = MainLoop::current()) loop->chooseExit(code);
    else {
        std::fflush(nullptr);
        std::exit(code);
    }
}

int Lib::getTimer() { return int(PollTimer::now() - startMs); }

// nme.system.System.exit ends the run the way Lib.exit does: the main loop ends cleanly.
[[maybe_unused]] static const bool systemExitHooked = (
    System::exitHook() = [](int code) { Lib::exit(code); }, true);

// Exposes create, current, stage, getURL, exit, getTimer and the window flag constants to scripts
// as nme.Lib.
RT_REGISTER(Lib, "nme.Lib", [](rt::ClassBuilder<Lib>& b) {
    b.staticMethod<&Lib::create>("create")
        .staticProperty<&Lib::get_current>("current")
        .staticProperty<&Lib::get_stage>("stage")
        .staticMethod<&Lib::getURL>("getURL")
        .staticMethod<&Lib::exit>("exit")
        .staticMethod<&Lib::getTimer>("getTimer")
        .constant("FULLSCREEN", int(Lib::FULLSCREEN))
        .constant("BORDERLESS", int(Lib::BORDERLESS))
        .constant("RESIZABLE", int(Lib::RESIZABLE))
        .constant("HARDWARE", int(Lib::HARDWARE))
        .constant("VSYNC", int(Lib::VSYNC))
        .constant("HW_AA", int(Lib::HW_AA))
        .constant("HW_AA_HIRES", int(Lib::HW_AA_HIRES))
        .constant("ALLOW_SHADERS", int(Lib::ALLOW_SHADERS))
        .constant("REQUIRE_SHADERS", int(Lib::REQUIRE_SHADERS))
        .constant("DEPTH_BUFFER", int(Lib::DEPTH_BUFFER))
        .constant("STENCIL_BUFFER", int(Lib::STENCIL_BUFFER));
});

}  // namespace nme
