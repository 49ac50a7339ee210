#include "kit/events/ActivityEvent.hpp"

#include "kit/events/EventArgs.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

ActivityEvent::ActivityEvent(rt::String type_, bool bubbles_, bool cancelable_, bool activating_)
    : Event(std::move(type_), bubbles_, cancelable_), activating(activating_) {}

rt::Ref<Event> ActivityEvent::clone() const {
    auto e = rt::make<ActivityEvent>(type, bubbles, cancelable, activating);
    return e;
}

rt::String ActivityEvent::toString() const { return rt::String(describe("ActivityEvent") + "]"); }

RT_REGISTER(ActivityEvent, "nme.events.ActivityEvent", [](rt::ClassBuilder<ActivityEvent>& b) {
    b.extends<Event>()
        .constructor(
            "type: String, bubbles: Bool = false, cancelable: Bool = false, "
            "activating: Bool = false",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<ActivityEvent>(argOr<rt::String>(a, 0, rt::String()),
                                                           argOr<bool>(a, 1, false), argOr<bool>(a, 2, false),
                                                           argOr<bool>(a, 3, false)));
            })
        .field<&ActivityEvent::activating>("activating")
        .constant("ACTIVITY", "activity");
});

}  // namespace nme
