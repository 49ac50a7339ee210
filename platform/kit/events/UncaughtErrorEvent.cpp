/*
 * Implements and registers the event that carries an uncaught error as a dynamic value. The
 * constructor hands ErrorEvent an empty text and id 0, so the error lives only in the error field.
 * clone rebuilds the event from type, bubbles, cancelable and error. Scripts also get the
 * UNCAUGHT_ERROR constant holding the event name.
 */
#include "kit/events/UncaughtErrorEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

UncaughtErrorEvent::UncaughtErrorEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::Dynamic error_)
    : ErrorEvent(std::move(type_), bubbles_, cancelable_, rt::String(""), 0), error(std::move(error_)) {}

rt::Ref<Event> UncaughtErrorEvent::clone() const {
    auto e = rt::make<UncaughtErrorEvent>(type, bubbles, cancelable, error);
    return e;
}

rt::String UncaughtErrorEvent::toString() const { return rt::String(describe("UncaughtErrorEvent") + "]"); }

RT_REGISTER(UncaughtErrorEvent, "nme.events.UncaughtErrorEvent", [](rt::ClassBuilder<UncaughtErrorEvent>& b) {
    b.extends<ErrorEvent>()
        .constructor<rt::String, bool, bool, rt::Dynamic>("type, bubbles, cancelable, error",
                                                          rt::defaults(true, false, rt::Dynamic()))
        .field<&UncaughtErrorEvent::error>("error")
        .constant("UNCAUGHT_ERROR", "uncaughtError");
});

}  // namespace nme
