/*
 * Builds, copies and registers the soft keyboard event, which names an object and a trigger type.
 * clone reuses the constructor with both fields. Registration exposes relatedObject as nullable
 * and triggerType as a string.
 */
#include "kit/events/SoftKeyboardEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

SoftKeyboardEvent::SoftKeyboardEvent(rt::String type_, bool bubbles_, bool cancelable_,
                                     rt::Ref<EventDispatcher> relatedObject_, rt::String triggerType_)
    : Event(std::move(type_), bubbles_, cancelable_),
      relatedObject(std::move(relatedObject_)),
      triggerType(std::move(triggerType_)) {}

rt::Ref<Event> SoftKeyboardEvent::clone() const {
    // The clone refers to the same relatedObject as the original.
    auto e = rt::make<SoftKeyboardEvent>(type, bubbles, cancelable, relatedObject, triggerType);
    return e;
}

rt::String SoftKeyboardEvent::toString() const { return rt::String(describe("SoftKeyboardEvent") + "]"); }

// relatedObject defaults to a null Dynamic, which its nullable field accepts. triggerType is not
// nullable and defaults to an empty string.
RT_REGISTER(SoftKeyboardEvent, "nme.events.SoftKeyboardEvent", [](rt::ClassBuilder<SoftKeyboardEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, rt::Ref<EventDispatcher>, rt::String>(
            "type, bubbles, cancelable, relatedObject, triggerType",
            rt::defaults(false, false, rt::Dynamic(), rt::String("")))
        .field<&SoftKeyboardEvent::relatedObject>("relatedObject", rt::nullable)
        .field<&SoftKeyboardEvent::triggerType>("triggerType")
        .constant("SOFT_KEYBOARD_ACTIVATE", "softKeyboardActivate")
        .constant("SOFT_KEYBOARD_ACTIVATING", "softKeyboardActivating")
        .constant("SOFT_KEYBOARD_DEACTIVATE", "softKeyboardDeactivate");
});

}  // namespace nme
