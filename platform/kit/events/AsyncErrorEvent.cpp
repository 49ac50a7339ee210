/*
 * Implements the asynchronous error event. Its constructor passes the text to ErrorEvent with
 * errorID fixed at 0 and keeps the error value as a Dynamic. So clone, which copies type, flags,
 * text and error, also yields errorID 0.
 */
#include "kit/events/AsyncErrorEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

AsyncErrorEvent::AsyncErrorEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::String text_,
                                 rt::Dynamic error_)
    : ErrorEvent(std::move(type_), bubbles_, cancelable_, text_, 0), error(std::move(error_)) {}

rt::Ref<Event> AsyncErrorEvent::clone() const {
    auto e = rt::make<AsyncErrorEvent>(type, bubbles, cancelable, text, error);
    return e;
}

rt::String AsyncErrorEvent::toString() const { return rt::String(describe("AsyncErrorEvent") + "]"); }

// Omitted script arguments default to false flags, empty text and an empty Dynamic for error.
RT_REGISTER(AsyncErrorEvent, "nme.events.AsyncErrorEvent", [](rt::ClassBuilder<AsyncErrorEvent>& b) {
    b.extends<ErrorEvent>()
        .constructor<rt::String, bool, bool, rt::String, rt::Dynamic>(
            "type, bubbles, cancelable, text, error", rt::defaults(false, false, rt::String(""), rt::Dynamic()))
        .field<&AsyncErrorEvent::error>("error")
        .constant("ASYNC_ERROR", "asyncError");
});

}  // namespace nme
