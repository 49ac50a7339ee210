#pragma once
// A repeating timer that sends "timer" events from the poll step, stops itself after
// repeatCount ticks, and tells its creator of every start and stop through two hooks.
#include <atomic>
#include <memory>
#include <mutex>

#include "kit/events/EventDispatcher.hpp"
#include "kit/utils/PollTimer.hpp"

namespace nme {

class Timer : public EventDispatcher {
    RT_CLASS(Timer)
public:
    explicit Timer(double delay, int repeatCount = 0);

    // Scripts write them by name while a tick reads them on the main thread.
    std::atomic<int> currentCount{0};
    std::atomic<int> repeatCount;
    std::atomic<bool> running{false};
    std::atomic<double> _delay;
    rt::Ref<PollTimer> timer;
    rt::Dynamic __onTimerStart;
    rt::Dynamic __onTimerStop;

    void start();
    void stop();
    void reset();
    double get_delay() const { return _delay; }
    double set_delay(double delay);
    void timer_onTimer();
    // The running timer and the two hooks, under the timer's lock: a script thread's timer ticks
    // on the main thread.
    rt::Ref<PollTimer> get_timer();
    void set_timer(const rt::Ref<PollTimer>& t);
    rt::Dynamic get_onTimerStart() { return hookValue(__onTimerStart); }
    void set_onTimerStart(const rt::Dynamic& hook) { replaceHook(__onTimerStart, hook); }
    rt::Dynamic get_onTimerStop() { return hookValue(__onTimerStop); }
    void set_onTimerStop(const rt::Dynamic& hook) { replaceHook(__onTimerStop, hook); }
    // The six the timer lists by name; its hooks and the dispatcher's fields stay reachable.
    std::vector<rt::String> fieldNames() const override;

    // Ties the timer to a session: once `alive` reads false the hooks are dropped, never
    // called, and the timer neither starts nor ticks any more.
    void bindHooks(std::shared_ptr<const std::atomic<bool>> alive) { hooksAlive_ = std::move(alive); }
    // Releases both hooks; safe beside a start or stop on another thread.
    void dropHooks();

private:
    bool ownerEnded();
    void callHook(const rt::Dynamic& hook);
    rt::Dynamic hookValue(const rt::Dynamic& hook);
    void replaceHook(rt::Dynamic& hook, const rt::Dynamic& value);
    void stopUnderlying();
    std::shared_ptr<const std::atomic<bool>> hooksAlive_;
    std::mutex timerLock_;  // start, stop and the hooks may be reached from two threads
};

}  // namespace nme
