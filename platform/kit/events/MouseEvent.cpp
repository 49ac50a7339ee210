/*
 * Builds mouse events, copies them, and registers the class with the script runtime as
 * nme.events.MouseEvent. The constructor stores each argument in its field. clone rebuilds the
 * event through that constructor and then copies the three stage fields it does not take.
 * Registration exposes the fields and the event type names as constants.
 */
#include "kit/events/MouseEvent.hpp"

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

// The stage fields are set after construction because the constructor takes none of them. Without
// these lines a clone would lose the original's stageX and stageY, and its stagePlaced would fall
// back to false, so it would be placed again from localX and localY when dispatched.
rt::Ref<Event> MouseEvent::clone() const {
    auto e = rt::make<MouseEvent>(type, bubbles, cancelable, localX, localY, relatedObject, ctrlKey, altKey, shiftKey,
                                  buttonDown, delta, commandKey, clickCount);
    e->stageX = stageX;
    e->stageY = stageY;
    e->stagePlaced = stagePlaced;
    return e;
}

// The text is what describe gives for the name MouseEvent, with the closing bracket added here.
rt::String MouseEvent::toString() const { return rt::String(describe("MouseEvent") + "]"); }

// Defaults start after type: bubbles defaults to true, and relatedObject to a null Dynamic, which
// the nullable field accepts. stagePlaced has no entry here, so an event a script makes keeps it
// false.
RT_REGISTER(MouseEvent, "nme.events.MouseEvent", [](rt::ClassBuilder<MouseEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, double, double, rt::Ref<EventDispatcher>, bool, bool, bool, bool, int,
                     bool, int>(
            "type, bubbles, cancelable, localX, localY, relatedObject, ctrlKey, altKey, shiftKey, buttonDown, delta, "
            "commandKey, clickCount",
            rt::defaults(true, false, 0.0, 0.0, rt::Dynamic(), false, false, false, false, 0, false, 0))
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
