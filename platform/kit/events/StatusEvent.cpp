/*
 * Builds, copies and registers the status event, which carries two strings, code and level.
 */
#include "kit/events/StatusEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

StatusEvent::StatusEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::String code_, rt::String level_)
    : Event(std::move(type_), bubbles_, cancelable_), code(std::move(code_)), level(std::move(level_)) {}

rt::Ref<Event> StatusEvent::clone() const {
    // The clone takes both code and level from the original.
    auto e = rt::make<StatusEvent>(type, bubbles, cancelable, code, level);
    return e;
}

rt::String StatusEvent::toString() const { return rt::String(describe("StatusEvent") + "]"); }

// Both strings default to empty. Neither field is registered nullable, unlike text in TextEvent.
RT_REGISTER(StatusEvent, "nme.events.StatusEvent", [](rt::ClassBuilder<StatusEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, rt::String, rt::String>(
            "type, bubbles, cancelable, code, level", rt::defaults(false, false, rt::String(""), rt::String("")))
        .field<&StatusEvent::code>("code")
        .field<&StatusEvent::level>("level")
        .constant("STATUS", "status");
});

}  // namespace nme
