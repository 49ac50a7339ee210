#include "kit/events/UncaughtErrorEvent.hpp"

#include "kit/events/EventArgs.hpp"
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
        .constructor(
            "type: String, bubbles: Bool = true, cancelable: Bool = false, "
            "error: Dynamic = nil",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<UncaughtErrorEvent>(argOr<rt::String>(a, 0, rt::String()),
                                                                argOr<bool>(a, 1, true), argOr<bool>(a, 2, false),
                                                                argOr<rt::Dynamic>(a, 3, rt::Dynamic())));
            })
        .field<&UncaughtErrorEvent::error>("error")
        .constant("UNCAUGHT_ERROR", "uncaughtError");
});

}  // namespace nme
