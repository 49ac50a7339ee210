/*
 * Builds, copies and registers the stage video event, whose one field of its own, status, is a
 * string.
 */
#include "kit/events/StageVideoEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

StageVideoEvent::StageVideoEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::String status_)
    : Event(std::move(type_), bubbles_, cancelable_), status(std::move(status_)) {}

rt::Ref<Event> StageVideoEvent::clone() const {
    // The clone is rebuilt from type, both flags and status.
    auto e = rt::make<StageVideoEvent>(type, bubbles, cancelable, status);
    return e;
}

rt::String StageVideoEvent::toString() const { return rt::String(describe("StageVideoEvent") + "]"); }

// status defaults to an empty string, which matches none of the three RENDER_STATUS constants, so
// a script should give one explicitly if it needs one.
RT_REGISTER(StageVideoEvent, "nme.events.StageVideoEvent", [](rt::ClassBuilder<StageVideoEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, rt::String>("type, bubbles, cancelable, status",
                                                         rt::defaults(false, false, rt::String("")))
        .field<&StageVideoEvent::status>("status")
        .constant("RENDER_STATE", "renderState")
        .constant("RENDER_STATUS_ACCELERATED", "accelerated")
        .constant("RENDER_STATUS_SOFTWARE", "software")
        .constant("RENDER_STATUS_UNAVAILABLE", "unavailable");
});

}  // namespace nme
