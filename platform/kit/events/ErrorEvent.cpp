#include "kit/events/ErrorEvent.hpp"

#include "kit/events/EventArgs.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

ErrorEvent::ErrorEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::String text_, int errorID_)
    : TextEvent(std::move(type_), bubbles_, cancelable_, text_), errorID(errorID_) {}

rt::Ref<Event> ErrorEvent::clone() const {
    auto e = rt::make<ErrorEvent>(type, bubbles, cancelable, text, errorID);
    return e;
}

rt::String ErrorEvent::toString() const { return rt::String(describe("ErrorEvent") + "]"); }

RT_REGISTER(ErrorEvent, "nme.events.ErrorEvent", [](rt::ClassBuilder<ErrorEvent>& b) {
    b.extends<TextEvent>()
        .constructor(
            "type: String, bubbles: Bool = false, cancelable: Bool = false, "
            "text: String = \"\", errorID: Int = 0",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<ErrorEvent>(argOr<rt::String>(a, 0, rt::String()), argOr<bool>(a, 1, false),
                                                        argOr<bool>(a, 2, false),
                                                        argOr<rt::String>(a, 3, rt::String("")), argOr<int>(a, 4, 0)));
            })
        .field<&ErrorEvent::errorID>("errorID")
        .constant("ERROR", "error");
});

}  // namespace nme
