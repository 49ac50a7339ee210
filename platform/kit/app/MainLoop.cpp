/*
 * Drives the stage frame by frame. step turns events from the kit's queue (and, in a window, from
 * SDL's) into InputRouter calls, runs due timers and main-thread jobs, broadcasts enterFrame and
 * render, then draws and presents. run repeats step and paces frames by waiting for events until
 * the next frame is due; the virtual clock or the hurry predicate skips that wait. The constructor
 * installs the loop as current, as the stage's host, as the clock source and as the wake target,
 * and the destructor undoes each of these.
 */
#include "kit/app/MainLoop.hpp"

#include <fstream>

#include "kit/app/EventQueue.hpp"
#include "kit/app/KeyMap.hpp"
#include "kit/display/InputRouter.hpp"
#include "kit/raster/ImageCodec.hpp"
#include "kit/utils/PollTimer.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/thread/MainThread.hpp"

namespace nme {

namespace {

MainLoop* currentLoop = nullptr;
// Process-wide and never reset, so a failure noted in one run still counts for later runs in the
// same process.
std::atomic<bool> failureNoted{false};
// Registered by the first windowed loop and reused by every later one.
Uint32 wakeEvent = 0;  // SDL's event type that ends a window's wait for posted jobs
std::function<void()> quitHandler;
std::function<bool()> hurryWhile;

// Either side of a modifier sets the flag, since KMOD_SHIFT and the like cover both left and right
// keys.
InputModifiers modifiersOf(Uint16 mod) {
    InputModifiers m;
    m.shift = mod & KMOD_SHIFT;
    m.ctrl = mod & KMOD_CTRL;
    m.alt = mod & KMOD_ALT;
    m.command = mod & KMOD_GUI;
    return m;
}

// Any button other than right or middle counts as left.
InputRouter::Button buttonOf(Uint8 b) {
    return b == SDL_BUTTON_RIGHT    ? InputRouter::Right
           : b == SDL_BUTTON_MIDDLE ? InputRouter::Middle
                                    : InputRouter::Left;
}

// A window's loop waits in SDL's queue: what ends the kit queue's waits must end that one too.
void wakeSdlWait() {
    SDL_Event e{};
    e.type = wakeEvent;
    sdl::ifOpen()->pushEvent(&e);
}

}  // namespace

MainLoop* MainLoop::current() { return currentLoop; }

void MainLoop::noteFailure() { failureNoted = true; }

int MainLoop::exitCode() const {
    // Applies only headless and only when no status was chosen: a window close with code 0 after a
    // noted failure still ends with 1.
    if (options_.headless && !statusChosen_ && (failureNoted || snapshotFailed_)) return 1;
    return exitCode_;
}

void MainLoop::setQuitHandler(std::function<void()> handler) { quitHandler = std::move(handler); }

void MainLoop::setHurry(std::function<bool()> hurry) { hurryWhile = std::move(hurry); }

void MainLoop::quit() {
    if (quitHandler) quitHandler();
    else requestExit(0);
}

MainLoop::MainLoop(Stage& stage, Window& window, const RunOptions& options)
    : stage_(stage), window_(window), options_(options) {
    currentLoop = this;
    stage_.setHost(this);
    // On the virtual clock, PollTimer reads virtualMs_, which step advances by exactly one period
    // per frame however fast the frames actually run.
    if (options_.virtualClock) PollTimer::setClock([this] { return virtualNow(); });
    if (!options_.headless) sdl_ = sdl::video();
    if (sdl_) {
        // A windowed loop waits in SDL's queue, so ending the kit queue's waits must also push
        // this event type into SDL's queue.
        if (!wakeEvent) wakeEvent = sdl_->registerEvents(1);
        EventQueue::process().setWaker(wakeSdlWait);
    }
    // Posting a main-thread job wakes the kit queue, so a sleeping wait returns in time to run it.
    rt::MainThread::setWakeHandler([] { EventQueue::process().wake(); });
    nextFrameMs_ = PollTimer::now();
}

MainLoop::~MainLoop() {
    // Clears each hook the constructor set, and clears current only if it still points at this
    // loop.
    rt::MainThread::setWakeHandler(nullptr);
    EventQueue::process().setWaker(nullptr);
    if (options_.virtualClock) PollTimer::setClock(nullptr);
    stage_.setHost(nullptr);
    if (currentLoop == this) currentLoop = nullptr;
}

// Any state other than "normal" means fullscreen.
void MainLoop::setDisplayState(const rt::String& state) { window_.setFullscreen(state != "normal"); }

void MainLoop::handle(const SDL_Event& e) {
    InputRouter& in = stage_.input();
    switch (e.type) {
        case SDL_QUIT:
            quit();
            break;
        case SDL_MOUSEMOTION: {
            const geom::Vec2 p = stage_.windowToStage(e.motion.x, e.motion.y);
            // Mouse events read modifiers from the current keyboard state, since SDL's mouse
            // events carry none; key events use their own.
            in.mouseMove(p.x, p.y, modifiersOf(Uint16(sdl::modifierState())));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const geom::Vec2 p = stage_.windowToStage(e.button.x, e.button.y);
            in.mouseButton(buttonOf(e.button.button), e.type == SDL_MOUSEBUTTONDOWN, p.x, p.y,
                           modifiersOf(Uint16(sdl::modifierState())));
            break;
        }
        case SDL_MOUSEWHEEL:
            in.mouseWheel(e.wheel.y, modifiersOf(Uint16(sdl::modifierState())));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            InputModifiers mods = modifiersOf(e.key.keysym.mod);
            KitKey k = kitKeyOf(e.key.keysym.sym, mods.shift);
            in.key(e.type == SDL_KEYDOWN, k.keyCode, k.charCode, k.location, mods);
            break;
        }
        case SDL_TEXTINPUT:
            in.textInput(rt::String(e.text.text));
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    window_.sizeChanged(e.window.data1, e.window.data2);
                    stage_.setWindowSize(e.window.data1, e.window.data2);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    window_.setActive(true);
                    in.activate(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    window_.setActive(false);
                    in.activate(false);
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    in.mouseLeave();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    // Forces the next frame to draw even when the stage's signature is unchanged.
                    redrawAsked_ = true;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    quit();
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void MainLoop::pollStep() {
    // Due timers run inside the stage's guard, and the pending main-thread jobs run after them.
    stage_.guard([] { PollTimer::runDue(); });
    rt::MainThread::runPending();
}

void MainLoop::updateCursor() {
    bool hand = stage_.input().wantsHandCursor();
    if (hand == handCursor_) return;
    handCursor_ = hand;
    if (!sdl_) return;
    static SDL_Cursor* arrow = sdl_->createSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    static SDL_Cursor* pointer = sdl_->createSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    if (SDL_Cursor* c = hand ? pointer : arrow) sdl_->setCursor(c);
}

bool MainLoop::waitForEvent(SDL_Event& e, int ms) {
    EventQueue& queue = EventQueue::process();
    if (queue.poll(e)) return true;
    return sdl_ ? sdl_->waitEventTimeout(&e, ms) != 0 : queue.wait(e, ms);
}

bool MainLoop::step() {
    SDL_Event e;
    // Resizes asked for since the last frame, before the input that follows them (a window
    // without an SDL window of its own, the bare offscreen context, sends no events for them).
    stage_.setWindowSize(window_.get_width(), window_.get_height());
    while (EventQueue::process().poll(e)) handle(e);
    if (sdl_)
        while (sdl_->pollEvent(&e)) handle(e);
    updateCursor();
    // An exit asked for by this frame's events ends the frame here, before timers, enterFrame or
    // drawing run.
    if (exitRequested_) return false;
    pollStep();
    stage_.guard([&] { stage_.broadcast(rt::String("enterFrame")); });
    // render is broadcast only when the stage was invalidated since the last frame.
    if (stage_.takeRenderRequest()) stage_.guard([&] { stage_.broadcast(rt::String("render")); });
    bool drawn = false;
    stage_.guard([&] { drawn = drawFrame(); });
    // Only a drawn frame is presented, so a still stage leaves the window untouched.
    if (drawn) window_.present();
    ++frames_;
    const double period = 1000.0 / (stage_.get_frameRate() > 0 ? stage_.get_frameRate() : 60);
    // Virtual time moves one period per frame; for example, 1000/30 is about 33.3 ms at 30 fps.
    if (options_.virtualClock) virtualMs_.store(virtualNow() + period, std::memory_order_relaxed);
    // A negative frame budget means no limit; with frames set to 3, step returns false after the
    // third frame.
    if (options_.frames >= 0 && frames_ >= options_.frames) return false;
    return !exitRequested_;
}

void MainLoop::run() {
    while (step()) {
        if (options_.virtualClock) continue;
        if (options_.headless && hurryWhile && hurryWhile()) {
            // Resets pacing so that, once hurry answers false, the next frame is due one period
            // from now.
            nextFrameMs_ = PollTimer::now();
            continue;
        }
        const double period = 1000.0 / (stage_.get_frameRate() > 0 ? stage_.get_frameRate() : 60);
        // Frames fall due on a fixed grid (every 16.67 ms at 60 fps), so the time spent in each
        // frame does not shift later frames.
        nextFrameMs_ += period;
        double now = PollTimer::now();
        if (nextFrameMs_ < now - period) nextFrameMs_ = now;  // fell behind: do not race to catch up
        // Wait for the next frame, waking for input and posted jobs.
        while (now < nextFrameMs_ && !exitRequested_) {
            // The wait also ends no later than the next poll timer is due.
            double wait = std::min(nextFrameMs_ - now, PollTimer::timeToNext());
            SDL_Event e;
            // The wait is rounded up by 1 ms, so 4.6 ms left waits 5 ms rather than ending just
            // short of the due time. After each event or wake, one poll step runs and the wait
            // resumes for whatever time is left.
            if (waitForEvent(e, int(wait) + 1)) handle(e);
            pollStep();
            now = PollTimer::now();
        }
    }
    // The snapshot is written only once the loop has ended.
    if (!options_.snapshot.empty()) writeSnapshot();
}

std::optional<Surface> MainLoop::drawSnapshot() {
    Renderer* renderer = Renderer::current();
    if (!renderer) {
        // A missing context marks the snapshot as failed, which makes a headless run end with
        // status 1.
        snapshotFailed_ = true;
        rt::trace(rt::Dynamic(rt::String("cannot write the snapshot " + options_.snapshot + ": no OpenGL context")));
        return std::nullopt;
    }
    renderer->renderStage(stage_, stage_.windowWidth(), stage_.windowHeight(), window_.framebuffer(),
                          stage_.viewMatrix());
    return renderer->readStage();
}

void MainLoop::keepSnapshot() {
    // Only the first snapshot is kept; later calls do nothing.
    if (options_.snapshot.empty() || keptSnapshot_) return;
    keptSnapshot_ = drawSnapshot();
}

void MainLoop::writeSnapshot() {
    // A kept snapshot is written in preference to drawing the stage as it is at the end.
    std::optional<Surface> pixels = keptSnapshot_ ? std::move(keptSnapshot_) : drawSnapshot();
    if (!pixels) return;
    auto png = encodePng(*pixels, false);
    std::ofstream out(options_.snapshot, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    out.close();
    // The stream state after close reports any failure to open, write or close the file.
    if (out) return;
    snapshotFailed_ = true;
    rt::trace(rt::Dynamic(rt::String("cannot write the snapshot " + options_.snapshot)));
}

}  // namespace nme
