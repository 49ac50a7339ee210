#include "kit/events/FocusEvent.hpp"

#include "kit/events/EventArgs.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

FocusEvent::FocusEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::Ref<EventDispatcher> relatedObject_,
                       bool shiftKey_, int keyCode_, rt::String direction_)
    : Event(std::move(type_), bubbles_, cancelable_),
      relatedObject(std::move(relatedObject_)),
      shiftKey(shiftKey_),
      keyCode(keyCode_),
      direction(std::move(direction_)) {}

rt::Ref<Event> FocusEvent::clone() const {
    auto e = rt::make<FocusEvent>(type, bubbles, cancelable, relatedObject, shiftKey, keyCode, direction);
    return e;
}

rt::String FocusEvent::toString() const { return rt::String(describe("FocusEvent") + "]"); }

RT_REGISTER(FocusEvent, "nme.events.FocusEvent", [](rt::ClassBuilder<FocusEvent>& b) {
    b.extends<Event>()
        .constructor(
            "type: String, bubbles: Bool = true, cancelable: Bool = false, "
            "relatedObject: nme.events.EventDispatcher = nil, shiftKey: Bool = false, "
            "keyCode: Int = 0, direction: String = \"none\"",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<FocusEvent>(
                    argOr<rt::String>(a, 0, rt::String()), argOr<bool>(a, 1, true), argOr<bool>(a, 2, false),
                    argOr<rt::Ref<EventDispatcher>>(a, 3, nullptr), argOr<bool>(a, 4, false), argOr<int>(a, 5, 0),
                    argOr<rt::String>(a, 6, rt::String("none"))));
            })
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
