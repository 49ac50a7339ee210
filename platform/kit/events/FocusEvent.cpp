/*
 * Builds focus events, copies them field by field in clone, prints them through the base class's
 * describe, and registers the class with defaults for scripts. The script defaults match the C++
 * ones, with bubbling on.
 */
#include "kit/events/FocusEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

FocusEvent::FocusEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::Ref<EventDispatcher> relatedObject_,
                       bool shiftKey_, int keyCode_, rt::String direction_)
    : Event(std::move(type_), bubbles_, cancelable_),
      relatedObject(std::move(relatedObject_)),
      shiftKey(shiftKey_),
      keyCode(keyCode_),
      direction(std::move(direction_)) {}

// Passes every field to the constructor, so the copy starts with fresh flags, target and phase.
rt::Ref<Event> FocusEvent::clone() const {
    auto e = rt::make<FocusEvent>(type, bubbles, cancelable, relatedObject, shiftKey, keyCode, direction);
    return e;
}

// Only the base fields appear; the focus fields are left out of the text.
rt::String FocusEvent::toString() const { return rt::String(describe("FocusEvent") + "]"); }

// relatedObject is marked nullable, and null is its script default.
RT_REGISTER(FocusEvent, "nme.events.FocusEvent", [](rt::ClassBuilder<FocusEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, rt::Ref<EventDispatcher>, bool, int, rt::String>(
            "type, bubbles, cancelable, relatedObject, shiftKey, keyCode, direction",
            rt::defaults(true, false, rt::Dynamic(), false, 0, rt::String("none")))
        .field<&FocusEvent::relatedObject>("relatedObject", rt::nullable)
        .field<&FocusEvent::shiftKey>("shiftKey")
        .field<&FocusEvent::keyCode>("keyCode")
        .field<&FocusEvent::direction>("direction")
        .constant("FOCUS_IN", "focusIn")
        .constant("FOCUS_OUT", "focusOut")
        .constant("KEY_FOCUS_CHANGE", "keyFocusChange")
        .constant("MOUSE_FOCUS_CHANGE", "mouseFocusChange");
});

}  // namespace nme
