/*
 * Builds, copies and registers the touch event: a touch point's id and primary flag, position,
 * contact size, related object, modifier keys and click data. The constructor stores each
 * argument. clone rebuilds the event through it and then copies stageX, stageY and pressure, which
 * the constructor does not take. Registration exposes the fields clone copies, plus the eight
 * touch type names.
 */
#include "kit/events/TouchEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

TouchEvent::TouchEvent(rt::String type_, bool bubbles_, bool cancelable_, int touchPointID_, bool isPrimaryTouchPoint_,
                       double localX_, double localY_, double sizeX_, double sizeY_,
                       rt::Ref<EventDispatcher> relatedObject_, bool ctrlKey_, bool altKey_, bool shiftKey_,
                       bool buttonDown_, int delta_, bool commandKey_, int clickCount_)
    : Event(std::move(type_), bubbles_, cancelable_),
      touchPointID(touchPointID_),
      isPrimaryTouchPoint(isPrimaryTouchPoint_),
      localX(localX_),
      localY(localY_),
      sizeX(sizeX_),
      sizeY(sizeY_),
      relatedObject(std::move(relatedObject_)),
      ctrlKey(ctrlKey_),
      altKey(altKey_),
      shiftKey(shiftKey_),
      buttonDown(buttonDown_),
      delta(delta_),
      commandKey(commandKey_),
      clickCount(clickCount_) {}

// Without the three assignments after the constructor call, a clone would lose the original's
// stage position and pressure.
rt::Ref<Event> TouchEvent::clone() const {
    auto e =
        rt::make<TouchEvent>(type, bubbles, cancelable, touchPointID, isPrimaryTouchPoint, localX, localY, sizeX, sizeY,
                             relatedObject, ctrlKey, altKey, shiftKey, buttonDown, delta, commandKey, clickCount);
    e->stageX = stageX;
    e->stageY = stageY;
    e->pressure = pressure;
    return e;
}

// The text is what describe gives for the name TouchEvent, with the closing bracket added here.
rt::String TouchEvent::toString() const { return rt::String(describe("TouchEvent") + "]"); }

// As with MouseEvent, bubbles defaults to true. sizeX and sizeY default to 1.0 while every other
// number defaults to 0, so a script that omits the contact size gets a unit size. relatedObject
// defaults to a null Dynamic, which the nullable field accepts.
RT_REGISTER(TouchEvent, "nme.events.TouchEvent", [](rt::ClassBuilder<TouchEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, int, bool, double, double, double, double, rt::Ref<EventDispatcher>, bool,
                     bool, bool, bool, int, bool, int>(
            "type, bubbles, cancelable, touchPointID, isPrimaryTouchPoint, localX, localY, sizeX, sizeY, "
            "relatedObject, ctrlKey, altKey, shiftKey, buttonDown, delta, commandKey, clickCount",
            rt::defaults(true, false, 0, false, 0.0, 0.0, 1.0, 1.0, rt::Dynamic(), false, false, false, false, 0, false,
                         0))
        .field<&TouchEvent::touchPointID>("touchPointID")
        .field<&TouchEvent::isPrimaryTouchPoint>("isPrimaryTouchPoint")
        .field<&TouchEvent::localX>("localX")
        .field<&TouchEvent::localY>("localY")
        .field<&TouchEvent::sizeX>("sizeX")
        .field<&TouchEvent::sizeY>("sizeY")
        .field<&TouchEvent::relatedObject>("relatedObject", rt::nullable)
        .field<&TouchEvent::ctrlKey>("ctrlKey")
        .field<&TouchEvent::altKey>("altKey")
        .field<&TouchEvent::shiftKey>("shiftKey")
        .field<&TouchEvent::buttonDown>("buttonDown")
        .field<&TouchEvent::delta>("delta")
        .field<&TouchEvent::commandKey>("commandKey")
        .field<&TouchEvent::clickCount>("clickCount")
        .field<&TouchEvent::stageX>("stageX")
        .field<&TouchEvent::stageY>("stageY")
        .field<&TouchEvent::pressure>("pressure")
        .constant("TOUCH_BEGIN", "touchBegin")
        .constant("TOUCH_END", "touchEnd")
        .constant("TOUCH_MOVE", "touchMove")
        .constant("TOUCH_OUT", "touchOut")
        .constant("TOUCH_OVER", "touchOver")
        .constant("TOUCH_ROLL_OUT", "touchRollOut")
        .constant("TOUCH_ROLL_OVER", "touchRollOver")
        .constant("TOUCH_TAP", "touchTap");
});

}  // namespace nme
