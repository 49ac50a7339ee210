/*
 * Builds, copies and registers the security error event. It adds no fields and hands text and
 * errorID to ErrorEvent's constructor.
 */
#include "kit/events/SecurityErrorEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

SecurityErrorEvent::SecurityErrorEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::String text_,
                                       int errorID_)
    : ErrorEvent(std::move(type_), bubbles_, cancelable_, text_, errorID_) {}

rt::Ref<Event> SecurityErrorEvent::clone() const {
    // The clone passes text and errorID back through the constructor, so they reach ErrorEvent
    // again.
    auto e = rt::make<SecurityErrorEvent>(type, bubbles, cancelable, text, errorID);
    return e;
}

rt::String SecurityErrorEvent::toString() const { return rt::String(describe("SecurityErrorEvent") + "]"); }

// No fields are registered here because the class adds none. text defaults to an empty string and
// errorID to 0.
RT_REGISTER(SecurityErrorEvent, "nme.events.SecurityErrorEvent", [](rt::ClassBuilder<SecurityErrorEvent>& b) {
    b.extends<ErrorEvent>()
        .constructor<rt::String, bool, bool, rt::String, int>("type, bubbles, cancelable, text, errorID",
                                                              rt::defaults(false, false, rt::String(""), 0))
        .constant("SECURITY_ERROR", "securityError");
});

}  // namespace nme
