#include "kit/events/SecurityErrorEvent.hpp"

#include "kit/events/EventArgs.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

SecurityErrorEvent::SecurityErrorEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::String text_,
                                       int errorID_)
    : ErrorEvent(std::move(type_), bubbles_, cancelable_, text_, errorID_) {}

rt::Ref<Event> SecurityErrorEvent::clone() const {
    auto e = rt::make<SecurityErrorEvent>(type, bubbles, cancelable, text, errorID);
    return e;
}

rt::String SecurityErrorEvent::toString() const { return rt::String(describe("SecurityErrorEvent") + "]"); }

RT_REGISTER(SecurityErrorEvent, "nme.events.SecurityErrorEvent", [](rt::ClassBuilder<SecurityErrorEvent>& b) {
    b.extends<ErrorEvent>()
        .constructor(
            "type: String, bubbles: Bool = false, cancelable: Bool = false, "
            "text: String = \"\", errorID: Int = 0",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<SecurityErrorEvent>(
                    argOr<rt::String>(a, 0, rt::String()), argOr<bool>(a, 1, false), argOr<bool>(a, 2, false),
                    argOr<rt::String>(a, 3, rt::String("")), argOr<int>(a, 4, 0)));
            })
        .constant("SECURITY_ERROR", "securityError");
});

}  // namespace nme
