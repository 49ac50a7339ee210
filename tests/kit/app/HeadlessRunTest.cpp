/*
 * These tests run the kit's main loop inside the test process, headless and mostly on the virtual
 * clock. HeadlessRun sets the environment the loop reads, and run() hands Lib::create a callback
 * in which each test builds sprites, adds listeners and injects input before frames start. The
 * test then gets back the loop's exit status. Checks look at counters and logs the listeners
 * filled, at snapshot pixels read back as a Surface, and at whether the SDL library was ever
 * mapped. All runs share one stage per process, so each run clears it when it ends.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "SnapshotFile.hpp"
#include "kit/app/Assets.hpp"
#include "kit/app/InputInjection.hpp"
#include "kit/app/Lib.hpp"
#include "kit/app/MainLoop.hpp"
#include "kit/app/Window.hpp"
#include "kit/desktop/Clipboard.hpp"
#include "kit/display/Graphics.hpp"
#include "kit/events/KeyboardEvent.hpp"
#include "kit/events/MouseEvent.hpp"
#include "kit/sdl/SdlLibrary.hpp"
#include "kit/system/Capabilities.hpp"
#include "kit/ui/Keyboard.hpp"
#include "kit/ui/Mouse.hpp"
#include "kit/utils/Timer.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/thread/MainThread.hpp"

namespace nme {
namespace {

// Runs the kit's loop headless on the virtual clock for a number of frames.
struct HeadlessRun {
    // setenv overwrites, so each run replaces the values left by the previous one. Turning off
    // exit-at-end returns the loop's status to run() so the test can keep checking afterwards.
    explicit HeadlessRun(int frames, const char* snapshot = "") {
        setenv("KESTRIN_HEADLESS", "1", 1);
        setenv("KESTRIN_VIRTUAL_CLOCK", "1", 1);
        setenv("KESTRIN_FRAMES", std::to_string(frames).c_str(), 1);
        setenv("KESTRIN_SNAPSHOT", snapshot, 1);
        Lib::setExitAtEnd(false);
    }
    // The kit keeps one stage per process: what a test left on it (listeners that capture its
    // locals) must not reach the next run.
    ~HeadlessRun() {
        if (auto current = Lib::get_current()) current->removeChildren();
    }
    // Lib::create gets a 64x48 stage, the given frame rate, a white stage colour and RESIZABLE.
    // The creation-error trace below shows these arguments as "(64, 48, 50, 0xffffff, 0x4, test)".
    int run(std::function<void()> onLoaded, double fps = 50) {
        auto fn = rt::makeFunction(0, [onLoaded](rt::Args) {
            onLoaded();
            return rt::Dynamic();
        });
        return Lib::create(rt::Dynamic(fn), 64, 48, fps, 0xffffff, Lib::RESIZABLE, rt::String("test"), rt::Dynamic(),
                           rt::Dynamic());
    }
};

// The rectangle is drawn at the sprite's origin and then moved, so it covers stage pixels x to x+w
// and y to y+h.
rt::Ref<Sprite> box(double x, double y, double w, double h, uint32_t color) {
    auto s = rt::make<Sprite>();
    s->get_graphics()->beginFill(color, 1);
    s->get_graphics()->drawRect(0, 0, w, h);
    s->set_x(x);
    s->set_y(y);
    return s;
}

TEST(HeadlessRun, FramesEnterFrameAndSnapshot) {
    const std::string snapshot = testing::TempDir() + "kit_snapshot.png";
    HeadlessRun run(3, snapshot.c_str());
    int frames = 0;
    rt::Ref<Sprite> s;
    EXPECT_EQ(run.run([&] {
        s = box(8, 8, 16, 16, 0xff0000);
        Lib::get_current()->addChild(s);
        listen(*s, rt::String("enterFrame"), [&](Event&) {
            ++frames;
            s->set_x(s->get_x() + 10);
        });
        EXPECT_EQ(Lib::get_stage()->get_stageWidth(), 64);
    }),
              0);
    // With KESTRIN_FRAMES at 3, enterFrame runs three times and moves x from 8 to 38. The square
    // then spans 38 to 54, which puts pixel 40 inside it and pixel 10 outside.
    EXPECT_EQ(frames, 3);
    Surface image = test::readSnapshot(snapshot);
    ASSERT_EQ(image.width, 64);
    EXPECT_EQ(image.at(40, 10), 0xffff0000u);  // moved three times before the last render
    EXPECT_EQ(image.at(10, 10), 0xffffffffu);
}

// Without a quit handler the window's close ends the loop; with one, the handler decides (a
// player ends its run first and then the loop, with its own status).
TEST(HeadlessRun, WindowCloseEndsTheLoopOrAsksTheQuitHandler) {
    for (bool handled : {false, true}) {
        HeadlessRun run(1000);
        int asked = 0, frames = 0;
        if (handled)
            MainLoop::setQuitHandler([&] {
                ++asked;
                Lib::exit(9);
            });
        const int status = run.run([&] {
            inject::windowClose();
            // On a child, which the run's end removes: the root outlives this test's locals.
            auto counted = rt::make<Sprite>();
            Lib::get_current()->addChild(counted);
            listen(*counted, rt::String("enterFrame"), [&](Event&) { ++frames; });
        });
        // The quit handler is reset so that the next run, and later tests, close without it.
        MainLoop::setQuitHandler(nullptr);
        EXPECT_EQ(status, handled ? 9 : 0);
        EXPECT_EQ(asked, handled ? 1 : 0);
        // The run allows 1000 frames, so fewer than 3 shows that the close ended it early.
        EXPECT_LT(frames, 3);
    }
}

TEST(HeadlessRun, TimersRunOnTheVirtualClock) {
    HeadlessRun run(60);
    rt::Ref<Timer> timer;
    run.run([&] {
        timer = rt::make<Timer>(100);
        timer->start();
    });
    // Frames poll at 0, 20, ..., 1180 ms: ticks at 100 ... 1100.
    EXPECT_EQ(timer->currentCount, 11);
}

TEST(HeadlessRun, InjectedInputTakesTheEventQueue) {
    HeadlessRun run(6);
    std::string log;
    run.run([&] {
        auto s = box(10, 10, 20, 20, 0x00ff00);
        // tabEnabled lets the box take focus. The expected log shows focus arriving between
        // rollOver and mouseDown.
        s->tabEnabled = true;
        Lib::get_current()->addChild(s);
        for (const char* t : {"mouseDown", "mouseUp", "click", "rollOver"})
            listen(*s, rt::String(t), [&log](Event& e) { log += e.type.str() + " "; });
        listen(*Lib::get_stage(), rt::String("keyDown"),
               [&log](Event& e) { log += "key" + std::to_string(static_cast<KeyboardEvent&>(e).keyCode) + " "; });
        listen(*s, rt::String("focusIn"), [&log](Event&) { log += "focus "; });
        inject::mouseMove(15, 15);
        inject::mouseButton(0, true, 15, 15);
        inject::mouseButton(0, false, 15, 15);
        inject::key(true, 65);
    });
    EXPECT_EQ(log, "rollOver focus mouseDown mouseUp click key65 ");
}

// The 64x48 stage in a 128x128 window, shown whole (showAll): twice the size, 16 pixels down;
// the pointer comes back through the same view.
TEST(HeadlessRun, AResizedWindowShowsTheStageScaledAndMapsThePointerBack) {
    const std::string snapshot = testing::TempDir() + "kit_scaled.png";
    HeadlessRun run(2, snapshot.c_str());
    std::string log;
    run.run([&] {
        auto s = box(0, 0, 32, 24, 0xff0000);
        Lib::get_current()->addChild(s);
        listen(*s, rt::String("mouseDown"), [&log](Event& e) {
            auto& m = static_cast<MouseEvent&>(e);
            log += "down " + std::to_string(int(m.stageX)) + "," + std::to_string(int(m.stageY)) + " ";
        });
        listen(*Lib::get_stage(), rt::String("resize"), [&log](Event&) { log += "resize "; });
        Lib::get_stage()->get_window().as<Window>()->resize(128, 128);
        // Window point (10,26) minus the 16-pixel band gives (10,10), and halving it gives stage
        // point (5,5).
        inject::mouseButton(0, true, 10, 26);
    });
    EXPECT_EQ(log, "down 5,5 ");
    // The stage is gone once the run ends, so nothing from this test reaches the next one through
    // it.
    EXPECT_EQ(Lib::get_stage(), nullptr);
    Surface image = test::readSnapshot(snapshot);
    ASSERT_EQ(image.width, 128);
    ASSERT_EQ(image.height, 128);
    // The 32x24 box doubles to 64x48 and sits at y 16, covering x 0 to 63 and y 16 to 63. That
    // makes (62,62) red and the pixels just right of it and just below it white.
    EXPECT_EQ(image.at(10, 8), 0xffffffffu);  // the band above the stage has the stage colour
    EXPECT_EQ(image.at(10, 18), 0xffff0000u);
    EXPECT_EQ(image.at(62, 62), 0xffff0000u);
    EXPECT_EQ(image.at(66, 62), 0xffffffffu);
    EXPECT_EQ(image.at(62, 66), 0xffffffffu);
}

TEST(HeadlessRun, ErrorsOfTheCreationStepAndOfHandlersAreReported) {
    HeadlessRun run(2);
    std::string traced;
    auto old = rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { traced += rt::toString(v).str() + "|"; });
    run.run([&] {
        // The unhandled-exception handler receives each error thrown by an enterFrame listener.
        Lib::get_stage()->set_onUnhandledException(rt::Dynamic(rt::makeFunction(2, [&](rt::Args a) {
            traced += "handler:" + rt::toString(rt::arg(a, 0)).str() + "|";
            return rt::Dynamic();
        })));
        listen(*Lib::get_stage(), rt::String("enterFrame"), [](Event&) { rt::throwError(rt::String("boom")); });
        rt::throwError(rt::String("bad start"));
    });
    rt::setTrace(old);
    // The error thrown while creating the window is traced first, with the creation arguments in
    // front of its message. The enterFrame error reaches the handler once in each of the two
    // frames.
    EXPECT_EQ(traced.rfind("Error creating window: (64, 48, 50, 0xffffff, 0x4, test)\nbad start", 0), 0u) << traced;
    EXPECT_NE(traced.find("handler:boom|handler:boom|"), std::string::npos) << traced;
}

TEST(HeadlessRun, AWindowTooLargeToDrawIsRefused) {
    HeadlessRun run(2);
    std::string refused;
    int width = 0;
    run.run([&] {
        auto* window = Lib::get_stage()->get_window().as<Window>();
        try {
            // A side of more than 16384 pixels throws, and the test catches it to compare the
            // message.
            window->resize(1000000000, 1000000000);
        } catch (...) {
            refused = rt::describeCurrentException().str();
        }
        // A resize to a non-positive size changes nothing, so the width stays 64.
        window->resize(0, -1);  // ignored
        width = window->get_width();
    });
    EXPECT_EQ(refused, "Window size 1000000000x1000000000 is beyond 16384 pixels a side");
    EXPECT_EQ(width, 64);
}

// RTLD_NOLOAD only reports whether the library is already mapped and never loads it.
bool sdlMapped() { return ::dlopen(sdl::kLibraryFile, RTLD_NOW | RTLD_NOLOAD) != nullptr; }

// A headless run draws on the GPU, copies text and answers questions about keys, pointer and
// screen, all without SDL.
TEST(HeadlessRun, ShowsCopiesAndAnswersWithoutLoadingSdl) {
    const std::string snapshot = testing::TempDir() + "kit_without_sdl.png";
    HeadlessRun run(3, snapshot.c_str());
    std::string copied;
    bool capsLock = true;
    double screenWidth = 0;
    run.run([&] {
        Lib::get_current()->addChild(box(0, 0, 8, 8, 0xff0000));
        Clipboard::generalClipboard()->set_text(rt::String("copied"));
        copied = Clipboard::generalClipboard()->get_text().str();
        capsLock = Keyboard::capsLock();
        Mouse::hide();
        Mouse::set_cursor(rt::String("hand"));
        Mouse::show();
        Mouse::set_cursor(rt::String("auto"));
        screenWidth = Capabilities::screenResolutionX();
    });
    EXPECT_EQ(copied, "copied");
    EXPECT_FALSE(capsLock);
    EXPECT_EQ(screenWidth, 1024);
    EXPECT_EQ(test::readSnapshot(snapshot).at(4, 4), 0xffff0000u);
    EXPECT_FALSE(sdlMapped());
}

// At a frame every 100 s, only a wake-up ends the loop's wait in time: a job another thread
// posts, or input pushed from another thread.
TEST(HeadlessRun, PostedJobsAndInjectedInputWakeTheWaitingLoop) {
    for (bool byInput : {false, true}) {
        HeadlessRun run(3);
        // This run uses the real clock, so the loop actually sleeps between frames.
        unsetenv("KESTRIN_VIRTUAL_CLOCK");
        std::thread other;
        const auto start = std::chrono::steady_clock::now();
        const int status = run.run(
            [&] {
                listen(*Lib::get_stage(), rt::String("keyDown"), [](Event&) { Lib::exit(7); });
                other = std::thread([byInput] {
                    // The 50 ms sleep lets the other thread act while the main loop is blocked in
                    // its wait.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the loop is waiting by then
                    if (byInput) inject::key(true, 65);
                    else rt::MainThread::post([] { Lib::exit(7); });
                });
            },
            0.01);
        other.join();
        EXPECT_EQ(status, 7) << (byInput ? "input" : "job");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << (byInput ? "input" : "job");
    }
    EXPECT_FALSE(sdlMapped());
}

TEST(Assets, ListedAssetsAndTheMissingAssetTrace) {
    const std::string path = testing::TempDir() + "kit_asset.txt";
    std::ofstream(path) << "hello";
    // The id is mapped to a file on disk with type TEXT. The five bytes of "hello" then read back
    // both as text and as raw bytes.
    Assets::registerAsset(rt::String("assets/hello.txt"), rt::String(path), rt::String("TEXT"));
    EXPECT_EQ(Assets::getText(rt::String("assets/hello.txt")).str(), "hello");
    EXPECT_EQ(Assets::getBytes(rt::String("assets/hello.txt"))->buffer().size(), 5u);
    std::string traced;
    auto old = rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { traced += rt::toString(v).str(); });
    // An id that was never registered gives null text and writes one trace line naming the id and
    // the type that was asked for.
    EXPECT_TRUE(Assets::getText(rt::String("assets/config.xml")).isNull());
    rt::setTrace(old);
    EXPECT_EQ(traced, "[nme.Assets] missing asset 'assets/config.xml' of type String");
}

}  // namespace
}  // namespace nme
