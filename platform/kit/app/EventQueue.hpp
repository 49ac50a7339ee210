#pragma once
// The kit's own event queue: input that tests inject (so it takes the path of real input) and
// the headless loop's wait between frames, which every push and every wake() ends. A headless
// run waits here alone, so it needs no SDL. A window's loop waits in SDL's queue instead; its
// waker, called by every push and wake, ends that wait too.
#include <condition_variable>
#include <deque>
#include <mutex>

#include "kit/sdl/SdlLibrary.hpp"

namespace nme {

class EventQueue {
public:
    static EventQueue& process();

    void push(const SDL_Event& e);
    // The oldest event, if there is one.
    bool poll(SDL_Event& e);
    // Waits up to `ms` for an event or a wake(); true with an event in `e`.
    bool wait(SDL_Event& e, int ms);
    // Ends the current or next wait without an event (posted jobs are due).
    void wake();
    // Called after every push and wake, on the pushing thread; null for none.
    void setWaker(void (*waker)());

private:
    void signal(void (*waker)());
    std::mutex lock_;  // leaf lock over the queue
    std::condition_variable signal_;
    std::deque<SDL_Event> events_;
    bool woken_ = false;
    void (*waker_)() = nullptr;
};

}  // namespace nme
