#pragma once
// The kit's main loop. Each frame: input events (the kit's own queue's, and SDL's in a window)
// become kit events; the poll step runs due poll timers and the main thread's job queue;
// "enterFrame" reaches every object on the stage; "render" goes out when the stage was
// invalidated; the stage is rendered and presented; the frame is paced at the stage's frame
// rate (or, on the virtual clock, time advances by exactly one frame period).
#include <atomic>
#include <functional>
#include <optional>

#include "kit/app/RunOptions.hpp"
#include "kit/app/Window.hpp"
#include "kit/display/Stage.hpp"
#include "kit/render/Renderer.hpp"

union SDL_Event;
namespace nme::sdl {
struct Calls;
}

namespace nme {

class MainLoop : public StageHost {
public:
    // Draws with Renderer::current(), which the first frame that shows anything starts.
    MainLoop(Stage& stage, Window& window, const RunOptions& options);
    ~MainLoop() override;

    // Runs until the window closes, the frame count is reached or exit is asked for.
    void run();
    // One frame; false once the loop should end.
    bool step();
    // A status the script chose stays: the end it starts may close the window on the way.
    void requestExit(int code) {
        if (!statusChosen_) exitCode_ = code;
        exitRequested_ = true;
    }
    // An exit with the application's own status, which a headless run keeps whatever went wrong.
    // The status the run will end with, chosen before its teardown ends the loop: a frame budget
    // that runs out meanwhile ends it with this status.
    void chooseStatus(int code) {
        statusChosen_ = true;
        exitCode_ = code;
    }
    void chooseExit(int code) {
        statusChosen_ = true;
        exitCode_ = code;
        exitRequested_ = true;
    }
    // Headless, a run that reported a failure or could not write its snapshot ends with 1
    // unless the application chose its status.
    int exitCode() const;
    static void noteFailure();
    long frameCount() const { return frames_; }
    double virtualNow() const { return virtualMs_.load(std::memory_order_relaxed); }

    static MainLoop* current();
    // What the window's close asks for. Without a handler the loop ends with status 0; a host
    // that ends its own work first sets one and ends the loop itself (main thread only).
    static void setQuitHandler(std::function<void()> handler);
    // While `hurry` answers true, a headless loop starts the next frame at once instead of
    // waiting for the frame period: for frames that show nobody anything, such as those of a run
    // that is ending. Null paces every frame again (main thread only).
    static void setHurry(std::function<bool()> hurry);

    void setDisplayState(const rt::String& state) override;
    void frameRateChanged(double) override {}
    // A run that ends itself tears its stage down over the frames that follow: the snapshot is
    // taken now, of the stage as the application left it, and written when the loop ends.
    void keepSnapshot();

private:
    void handle(const SDL_Event& e);
    void quit();
    void pollStep();
    void writeSnapshot();
    // The stage drawn once more (after a swap the window's back buffer holds nothing defined);
    // nothing without an OpenGL context, which is traced.
    std::optional<Surface> drawSnapshot();
    // Draws the frame unless it would show what is on screen (FrameDrawing.cpp); true when drawn.
    bool drawFrame();
    // Waits up to `ms` for an event; true with one in `e`.
    bool waitForEvent(SDL_Event& e, int ms);
    void updateCursor();

    Stage& stage_;
    const sdl::Calls* sdl_ = nullptr;  // a window's: headless runs wait and read input without it
    Window& window_;
    uint64_t shownSignature_ = 0;  // of the picture on screen
    bool redrawAsked_ = true;  // the window lost its picture (exposed), or none was drawn yet
    RunOptions options_;
    long frames_ = 0;
    std::atomic<double> virtualMs_{0};  // read by timers made on script threads
    double nextFrameMs_ = 0;
    std::atomic<bool> exitRequested_{false};
    int exitCode_ = 0;
    bool statusChosen_ = false;
    bool snapshotFailed_ = false;
    std::optional<Surface> keptSnapshot_;
    bool handCursor_ = false;
};

}  // namespace nme
