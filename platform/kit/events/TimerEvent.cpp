/*
 * Builds, copies and registers the timer event, which adds no fields to Event. clone rebuilds it
 * from type, bubbles and cancelable alone.
 */
#include "kit/events/TimerEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

TimerEvent::TimerEvent(rt::String type_, bool bubbles_, bool cancelable_)
    : Event(std::move(type_), bubbles_, cancelable_) {}

rt::Ref<Event> TimerEvent::clone() const {
    auto e = rt::make<TimerEvent>(type, bubbles, cancelable);
    return e;
}

rt::String TimerEvent::toString() const { return rt::String(describe("TimerEvent") + "]"); }

RT_REGISTER(TimerEvent, "nme.events.TimerEvent", [](rt::ClassBuilder<TimerEvent>& b) {
    // A script may pass type alone; both flags then default to false.
    b.extends<Event>()
        .constructor<rt::String, bool, bool>("type, bubbles, cancelable", rt::defaults(false, false))
        .constant("TIMER", "timer")
        .constant("TIMER_COMPLETE", "timerComplete");
});

}  // namespace nme
