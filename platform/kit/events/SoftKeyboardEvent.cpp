#include "kit/events/SoftKeyboardEvent.hpp"

#include "kit/events/EventArgs.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

SoftKeyboardEvent::SoftKeyboardEvent(rt::String type_, bool bubbles_, bool cancelable_,
                                     rt::Ref<EventDispatcher> relatedObject_, rt::String triggerType_)
    : Event(std::move(type_), bubbles_, cancelable_),
      relatedObject(std::move(relatedObject_)),
      triggerType(std::move(triggerType_)) {}

rt::Ref<Event> SoftKeyboardEvent::clone() const {
    auto e = rt::make<SoftKeyboardEvent>(type, bubbles, cancelable, relatedObject, triggerType);
    return e;
}

rt::String SoftKeyboardEvent::toString() const { return rt::String(describe("SoftKeyboardEvent") + "]"); }

RT_REGISTER(SoftKeyboardEvent, "nme.events.SoftKeyboardEvent", [](rt::ClassBuilder<SoftKeyboardEvent>& b) {
    b.extends<Event>()
        .constructor(
            "type: String, bubbles: Bool = false, cancelable: Bool = false, "
            "relatedObject: nme.events.EventDispatcher = nil, triggerType: String = \"\"",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<SoftKeyboardEvent>(
                    argOr<rt::String>(a, 0, rt::String()), argOr<bool>(a, 1, false), argOr<bool>(a, 2, false),
                    argOr<rt::Ref<EventDispatcher>>(a, 3, nullptr), argOr<rt::String>(a, 4, rt::String(""))));
            })
        .field<&SoftKeyboardEvent::relatedObject>("relatedObject", rt::nullable)
        .field<&SoftKeyboardEvent::triggerType>("triggerType")
        .constant("SOFT_KEYBOARD_ACTIVATE", "softKeyboardActivate")
        .constant("SOFT_KEYBOARD_ACTIVATING", "softKeyboardActivating")
        .constant("SOFT_KEYBOARD_DEACTIVATE", "softKeyboardDeactivate");
});

}  // namespace nme
