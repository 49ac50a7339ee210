#include "kit/utils/Timer.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "kit/events/KitError.hpp"
#include "kit/events/TimerEvent.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

Timer::Timer(double delay, int repeatCount_) : repeatCount(repeatCount_), _delay(delay) {
    if (!(delay >= 0) || !std::isfinite(delay)) throwKitError("The delay specified is negative or not a finite number");
}

// Once the owner has ended its hooks are dropped.
bool Timer::ownerEnded() {
    if (!hooksAlive_ || hooksAlive_->load()) return false;
    dropHooks();
    return true;
}

void Timer::dropHooks() {
    rt::Dynamic start, stop;  // released outside the lock: a hook's closure may own this timer
    std::lock_guard<std::mutex> hold(timerLock_);
    std::swap(start, __onTimerStart);
    std::swap(stop, __onTimerStop);
}

void Timer::callHook(const rt::Dynamic& hook) {
    if (ownerEnded()) return;
    const rt::Dynamic fn = hookValue(hook);
    if (fn.isNull()) return;
    const rt::Dynamic args[] = {rt::Dynamic(this)};
    rt::callFunction(fn, rt::Args(args));
}

void Timer::start() {
    // Started by a session that has ended (a script thread still running while its run ends):
    // it is on no list that stops it, so it does not run at all.
    if (ownerEnded()) return;
    {
        std::lock_guard<std::mutex> hold(timerLock_);
        if (running) return;
        running = true;
        // A running timer keeps itself alive, as scripts expect of a started timer they no longer
        // hold; stopping it ends that.
        rt::Ref<Timer> self(this);
        timer = rt::make<PollTimer>(_delay, [self] { self->timer_onTimer(); });
    }
    callHook(__onTimerStart);
}

// The end of a run stops a script thread's timers from the main thread, maybe while the thread
// stops them too: one of them takes the underlying timer, the other finds none.
void Timer::stopUnderlying() {
    rt::Ref<PollTimer> stopping;
    {
        std::lock_guard<std::mutex> hold(timerLock_);
        running = false;
        stopping = std::move(timer);
    }
    if (!stopping) return;
    stopping->stop();
    callHook(__onTimerStop);
}

void Timer::stop() { stopUnderlying(); }

void Timer::reset() {
    if (running) stopUnderlying();
    currentCount = 0;
}

double Timer::set_delay(double delay) {
    _delay = delay;
    if (running) {
        stopUnderlying();
        start();
    }
    return _delay;
}

void Timer::timer_onTimer() {
    rt::Ref<Timer> keep(this);
    if (ownerEnded()) {  // nothing of an ended session ticks on
        stopUnderlying();
        return;
    }
    if (currentCount < std::numeric_limits<int>::max()) ++currentCount;  // a script may set it
    if (repeatCount <= 0 || currentCount < repeatCount) {
        dispatchEvent(rt::make<TimerEvent>(rt::String("timer")));
        return;
    }
    stopUnderlying();
    dispatchEvent(rt::make<TimerEvent>(rt::String("timer")));
    dispatchEvent(rt::make<TimerEvent>(rt::String("timerComplete")));
}

rt::Ref<PollTimer> Timer::get_timer() {
    std::lock_guard<std::mutex> hold(timerLock_);
    return timer;
}

void Timer::set_timer(const rt::Ref<PollTimer>& t) {
    rt::Ref<PollTimer> old = t;  // the one replaced is released outside the lock
    std::lock_guard<std::mutex> hold(timerLock_);
    std::swap(old, timer);
}

rt::Dynamic Timer::hookValue(const rt::Dynamic& hook) {
    std::lock_guard<std::mutex> hold(timerLock_);
    return hook;
}

void Timer::replaceHook(rt::Dynamic& hook, const rt::Dynamic& value) {
    rt::Dynamic old = value;  // the one replaced is released outside the lock
    std::lock_guard<std::mutex> hold(timerLock_);
    std::swap(old, hook);
}

std::vector<rt::String> Timer::fieldNames() const {
    return {rt::String("currentCount"), rt::String("delay"),  rt::String("repeatCount"),
            rt::String("running"),      rt::String("_delay"), rt::String("timer")};
}

RT_REGISTER(Timer, "nme.utils.Timer", [](rt::ClassBuilder<Timer>& b) {
    // A script thread's timer ticks on the main thread, and the thread may stop it meanwhile: what
    // they share is read and changed under the timer's lock.
    b.threadUse(rt::ThreadUse::AnyThread)
        .extends<EventDispatcher>()
        .constructor("delay: Float, repeatCount: Int = 0",
                     [](rt::Args a) -> rt::Dynamic {
                         return rt::Dynamic(rt::make<Timer>(rt::arg(a, 0).asFloat(), rt::arg(a, 1).asInt()));
                     })
        .field<&Timer::currentCount>("currentCount")
        .property<&Timer::get_delay, &Timer::set_delay>("delay")
        .field<&Timer::repeatCount>("repeatCount")
        .field<&Timer::running>("running")
        .field<&Timer::_delay>("_delay")
        .property<&Timer::get_timer, &Timer::set_timer>("timer")
        .property<&Timer::get_onTimerStart, &Timer::set_onTimerStart>("__onTimerStart")
        .property<&Timer::get_onTimerStop, &Timer::set_onTimerStop>("__onTimerStop")
        .method<&Timer::start>("start")
        .method<&Timer::stop>("stop")
        .method<&Timer::reset>("reset")
        .method<&Timer::get_delay>("get_delay")
        .method<&Timer::set_delay>("set_delay")
        .method<&Timer::timer_onTimer>("timer_onTimer");
});

}  // namespace nme
