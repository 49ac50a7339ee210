#pragma once
// nme.Lib: opens the one window and runs the loop (create), the root display container
// (current), and opening addresses in the desktop's browser or mail program (getURL).
#include "kit/display/Sprite.hpp"
#include "kit/display/Stage.hpp"

namespace nme {

class Lib : public rt::Object {
    RT_CLASS(Lib)
public:
    enum Flags {
        FULLSCREEN = 0x1,
        BORDERLESS = 0x2,
        RESIZABLE = 0x4,
        HARDWARE = 0x8,
        VSYNC = 0x10,
        HW_AA = 0x20,
        HW_AA_HIRES = 0x60,
        ALLOW_SHADERS = 0x80,
        REQUIRE_SHADERS = 0x100,
        DEPTH_BUFFER = 0x200,
        STENCIL_BUFFER = 0x400,
    };

    // Opens the window, puts the root container on a new stage, calls onLoaded and runs the loop
    // until the window closes (or the frame count of a test run is reached). Returns the exit
    // code asked for with exit(), 0 otherwise.
    static int create(const rt::Dynamic& onLoaded, int width, int height, double frameRate, int color, int flags,
                      const rt::String& title, const rt::Dynamic& icon, const rt::Dynamic& stage);
    static rt::Ref<MovieClip> get_current();
    static rt::Ref<Stage> get_stage();
    static void getURL(const rt::Dynamic& request, const rt::String& target);
    // The status the run ends with once its teardown is over (or a frame budget runs out first).
    static void chooseExitStatus(int code);
    static void exit(int code);
    // Something the application could not do was reported (an uncaught script error): a
    // headless run that ends without an exit() of its own then ends with status 1.
    static void noteFailure();
    static int getTimer();
    // The loop's own exit at its end (window closed, frames done); tests that run the loop in
    // their own process turn it off.
    static void setExitAtEnd(bool exitProcess);
};

}  // namespace nme
