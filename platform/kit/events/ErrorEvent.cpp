/*
 * Implements the error event, which adds an integer errorID to TextEvent's text. clone copies
 * type, flags, text and errorID, and toString shows only the base Event fields.
 */
#include "kit/events/ErrorEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

ErrorEvent::ErrorEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::String text_, int errorID_)
    : TextEvent(std::move(type_), bubbles_, cancelable_, text_), errorID(errorID_) {}

rt::Ref<Event> ErrorEvent::clone() const {
    auto e = rt::make<ErrorEvent>(type, bubbles, cancelable, text, errorID);
    return e;
}

rt::String ErrorEvent::toString() const { return rt::String(describe("ErrorEvent") + "]"); }

// Scripts must give type; text defaults to empty and errorID to 0.
RT_REGISTER(ErrorEvent, "nme.events.ErrorEvent", [](rt::ClassBuilder<ErrorEvent>& b) {
    b.extends<TextEvent>()
        .constructor<rt::String, bool, bool, rt::String, int>("type, bubbles, cancelable, text, errorID",
                                                              rt::defaults(false, false, rt::String(""), 0))
        .field<&ErrorEvent::errorID>("errorID")
        .constant("ERROR", "error");
});

}  // namespace nme
