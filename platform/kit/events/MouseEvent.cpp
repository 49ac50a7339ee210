#include "kit/events/MouseEvent.hpp"

#include "kit/events/EventArgs.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

MouseEvent::MouseEvent(rt::String type_, bool bubbles_, bool cancelable_, double localX_, double localY_,
                       rt::Ref<EventDispatcher> relatedObject_, bool ctrlKey_, bool altKey_, bool shiftKey_,
                       bool buttonDown_, int delta_, bool commandKey_, int clickCount_)
    : Event(std::move(type_), bubbles_, cancelable_),
      localX(localX_),
      localY(localY_),
      relatedObject(std::move(relatedObject_)),
      ctrlKey(ctrlKey_),
      altKey(altKey_),
      shiftKey(shiftKey_),
      buttonDown(buttonDown_),
      delta(delta_),
      commandKey(commandKey_),
      clickCount(clickCount_) {}

rt::Ref<Event> MouseEvent::clone() const {
    auto e = rt::make<MouseEvent>(type, bubbles, cancelable, localX, localY, relatedObject, ctrlKey, altKey, shiftKey,
                                  buttonDown, delta, commandKey, clickCount);
    e->stageX = stageX;
    e->stageY = stageY;
    e->stagePlaced = stagePlaced;
    return e;
}

rt::String MouseEvent::toString() const { return rt::String(describe("MouseEvent") + "]"); }

RT_REGISTER(MouseEvent, "nme.events.MouseEvent", [](rt::ClassBuilder<MouseEvent>& b) {
    b.extends<Event>()
        .constructor(
            "type: String, bubbles: Bool = true, cancelable: Bool = false, localX: Float = 0, "
            "localY: Float = 0, relatedObject: nme.events.EventDispatcher = nil, "
            "ctrlKey: Bool = false, altKey: Bool = false, shiftKey: Bool = false, "
            "buttonDown: Bool = false, delta: Int = 0, commandKey: Bool = false, clickCount: Int = 0",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<MouseEvent>(
                    argOr<rt::String>(a, 0, rt::String()), argOr<bool>(a, 1, true), argOr<bool>(a, 2, false),
                    argOr<double>(a, 3, 0), argOr<double>(a, 4, 0), argOr<rt::Ref<EventDispatcher>>(a, 5, nullptr),
                    argOr<bool>(a, 6, false), argOr<bool>(a, 7, false), argOr<bool>(a, 8, false),
                    argOr<bool>(a, 9, false), argOr<int>(a, 10, 0), argOr<bool>(a, 11, false), argOr<int>(a, 12, 0)));
            })
        .field<&MouseEvent::localX>("localX")
        .field<&MouseEvent::localY>("localY")
        .field<&MouseEvent::relatedObject>("relatedObject", rt::nullable)
        .field<&MouseEvent::ctrlKey>("ctrlKey")
        .field<&MouseEvent::altKey>("altKey")
        .field<&MouseEvent::shiftKey>("shiftKey")
        .field<&MouseEvent::buttonDown>("buttonDown")
        .field<&MouseEvent::delta>("delta")
        .field<&MouseEvent::commandKey>("commandKey")
        .field<&MouseEvent::clickCount>("clickCount")
        .field<&MouseEvent::stageX>("stageX")
        .field<&MouseEvent::stageY>("stageY")
        .constant("CLICK", "click")
        .constant("DOUBLE_CLICK", "doubleClick")
        .constant("MIDDLE_CLICK", "middleClick")
        .constant("MIDDLE_MOUSE_DOWN", "middleMouseDown")
        .constant("MIDDLE_MOUSE_UP", "middleMouseUp")
        .constant("MOUSE_DOWN", "mouseDown")
        .constant("MOUSE_MOVE", "mouseMove")
        .constant("MOUSE_OUT", "mouseOut")
        .constant("MOUSE_OVER", "mouseOver")
        .constant("MOUSE_UP", "mouseUp")
        .constant("MOUSE_WHEEL", "mouseWheel")
        .constant("RIGHT_CLICK", "rightClick")
        .constant("RIGHT_MOUSE_DOWN", "rightMouseDown")
        .constant("RIGHT_MOUSE_UP", "rightMouseUp")
        .constant("ROLL_OUT", "rollOut")
        .constant("ROLL_OVER", "rollOver");
});

}  // namespace nme
