/*
 * Implements the activity event, which adds one activating flag to Event. clone copies type, both
 * Event flags and activating, while toString prints only the base fields, so activating never
 * shows in its text.
 */
#include "kit/events/ActivityEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

ActivityEvent::ActivityEvent(rt::String type_, bool bubbles_, bool cancelable_, bool activating_)
    : Event(std::move(type_), bubbles_, cancelable_), activating(activating_) {}

rt::Ref<Event> ActivityEvent::clone() const {
    auto e = rt::make<ActivityEvent>(type, bubbles, cancelable, activating);
    return e;
}

rt::String ActivityEvent::toString() const { return rt::String(describe("ActivityEvent") + "]"); }

// Scripts must give type; bubbles, cancelable and activating all default to false.
RT_REGISTER(ActivityEvent, "nme.events.ActivityEvent", [](rt::ClassBuilder<ActivityEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, bool>("type, bubbles, cancelable, activating",
                                                   rt::defaults(false, false, false))
        .field<&ActivityEvent::activating>("activating")
        .constant("ACTIVITY", "activity");
});

}  // namespace nme
