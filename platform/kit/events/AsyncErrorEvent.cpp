#include "kit/events/AsyncErrorEvent.hpp"

#include "kit/events/EventArgs.hpp"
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

RT_REGISTER(AsyncErrorEvent, "nme.events.AsyncErrorEvent", [](rt::ClassBuilder<AsyncErrorEvent>& b) {
    b.extends<ErrorEvent>()
        .constructor(
            "type: String, bubbles: Bool = false, cancelable: Bool = false, "
            "text: String = \"\", error: Dynamic = nil",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<AsyncErrorEvent>(
                    argOr<rt::String>(a, 0, rt::String()), argOr<bool>(a, 1, false), argOr<bool>(a, 2, false),
                    argOr<rt::String>(a, 3, rt::String("")), argOr<rt::Dynamic>(a, 4, rt::Dynamic())));
            })
        .field<&AsyncErrorEvent::error>("error")
        .constant("ASYNC_ERROR", "asyncError");
});

}  // namespace nme
