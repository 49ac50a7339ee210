// The loop's wait between frames. SDL's offscreen driver (headless runs) cannot wait for events:
// its SDL_WaitEventTimeout wakes every millisecond to look, which alone costs a few percent of a
// core. Headless, the loop sleeps on a condition that every pushed event (input, the main
// thread's wake-up, quit) signals through an event watch.
#include <SDL2/SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "kit/app/MainLoop.hpp"

namespace nme {

namespace {

std::mutex wakeLock;
std::condition_variable wakeSignal;
bool woken = false;

int onEventPushed(void*, SDL_Event* e) {
    // Every look into the queue pushes a sentinel; it is no event to wake for.
    if (e->type == SDL_POLLSENTINEL) return 1;
    {
        std::lock_guard<std::mutex> hold(wakeLock);
        woken = true;
    }
    wakeSignal.notify_one();
    return 1;
}

}  // namespace

bool MainLoop::waitForEvent(SDL_Event& e, int ms) {
    if (!options_.headless) return SDL_WaitEventTimeout(&e, ms) != 0;
    [[maybe_unused]] static const bool watching = (SDL_AddEventWatch(onEventPushed, nullptr), true);
    if (SDL_PollEvent(&e)) return true;
    {
        std::unique_lock<std::mutex> hold(wakeLock);
        wakeSignal.wait_for(hold, std::chrono::milliseconds(ms), [] { return woken; });
        woken = false;
    }
    return SDL_PollEvent(&e) != 0;
}

}  // namespace nme
