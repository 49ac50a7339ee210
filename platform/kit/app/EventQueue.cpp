/*
 * A mutex-guarded deque of SDL events that pushing threads and the main loop share. push and wake
 * change the queue state under the lock, then signal outside it: they notify the condition that
 * wait sleeps on and call the waker they copied while locked. poll takes the oldest event without
 * blocking. wait sleeps until an event arrives, wake() is called or the timeout passes.
 */
#include "kit/app/EventQueue.hpp"

#include <chrono>

namespace nme {

EventQueue& EventQueue::process() {
    static EventQueue* queue = new EventQueue;  // other threads may push until the process ends
    return *queue;
}

void EventQueue::push(const SDL_Event& e) {
    void (*waker)() = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        events_.push_back(e);
        waker = waker_;
    }
    signal(waker);
}

void EventQueue::wake() {
    void (*waker)() = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        woken_ = true;
        waker = waker_;
    }
    signal(waker);
}

void EventQueue::signal(void (*waker)()) {
    signal_.notify_one();
    if (waker) waker();
}

bool EventQueue::poll(SDL_Event& e) {
    std::lock_guard<std::mutex> hold(lock_);
    if (events_.empty()) return false;
    e = events_.front();
    events_.pop_front();
    return true;
}

bool EventQueue::wait(SDL_Event& e, int ms) {
    std::unique_lock<std::mutex> hold(lock_);
    signal_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return woken_ || !events_.empty(); });
    // The wake flag is cleared whether or not it ended the wait, so one wake() ends only one wait.
    woken_ = false;
    if (events_.empty()) return false;
    e = events_.front();
    events_.pop_front();
    return true;
}

void EventQueue::setWaker(void (*waker)()) {
    std::lock_guard<std::mutex> hold(lock_);
    waker_ = waker;
}

}  // namespace nme
