#include "kit/events/TouchEvent.hpp"

#include "kit/events/EventArgs.hpp"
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

rt::Ref<Event> TouchEvent::clone() const {
    auto e =
        rt::make<TouchEvent>(type, bubbles, cancelable, touchPointID, isPrimaryTouchPoint, localX, localY, sizeX, sizeY,
                             relatedObject, ctrlKey, altKey, shiftKey, buttonDown, delta, commandKey, clickCount);
    e->stageX = stageX;
    e->stageY = stageY;
    e->pressure = pressure;
    return e;
}

rt::String TouchEvent::toString() const { return rt::String(describe("TouchEvent") + "]"); }

RT_REGISTER(TouchEvent, "nme.events.TouchEvent", [](rt::ClassBuilder<TouchEvent>& b) {
    b.extends<Event>()
        .constructor(
            "type: String, bubbles: Bool = true, cancelable: Bool = false, "
            "touchPointID: Int = 0, isPrimaryTouchPoint: Bool = false, localX: Float = 0, "
            "localY: Float = 0, sizeX: Float = 1, sizeY: Float = 1, "
            "relatedObject: nme.events.EventDispatcher = nil, ctrlKey: Bool = false, "
            "altKey: Bool = false, shiftKey: Bool = false, buttonDown: Bool = false, delta: Int = 0, "
            "commandKey: Bool = false, clickCount: Int = 0",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<TouchEvent>(
                    argOr<rt::String>(a, 0, rt::String()), argOr<bool>(a, 1, true), argOr<bool>(a, 2, false),
                    argOr<int>(a, 3, 0), argOr<bool>(a, 4, false), argOr<double>(a, 5, 0), argOr<double>(a, 6, 0),
                    argOr<double>(a, 7, 1), argOr<double>(a, 8, 1), argOr<rt::Ref<EventDispatcher>>(a, 9, nullptr),
                    argOr<bool>(a, 10, false), argOr<bool>(a, 11, false), argOr<bool>(a, 12, false),
                    argOr<bool>(a, 13, false), argOr<int>(a, 14, 0), argOr<bool>(a, 15, false), argOr<int>(a, 16, 0)));
            })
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
