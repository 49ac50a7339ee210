/*
 * Declares the event a touch input raises. It carries the touch point's id, its position local to
 * the target, its contact size, the related object, the modifier and button state, a delta and a
 * click count. The constructor has parameters with defaults for each of these. stageX, stageY and
 * pressure are not constructor parameters and start at zero. clone and toString are overridden.
 */
#pragma once
// A touch point beginning, moving or ending, with its size and the keys held.
#include "kit/events/EventDispatcher.hpp"

namespace nme {

class TouchEvent : public Event {
    RT_CLASS(TouchEvent)
public:
    explicit TouchEvent(rt::String type, bool bubbles = true, bool cancelable = false, int touchPointID = 0,
                        bool isPrimaryTouchPoint = false, double localX = 0, double localY = 0, double sizeX = 1,
                        double sizeY = 1, rt::Ref<EventDispatcher> relatedObject = nullptr, bool ctrlKey = false,
                        bool altKey = false, bool shiftKey = false, bool buttonDown = false, int delta = 0,
                        bool commandKey = false, int clickCount = 0);

    int touchPointID;
    bool isPrimaryTouchPoint;
    double localX;
    double localY;
    double sizeX;
    double sizeY;
    rt::Ref<EventDispatcher> relatedObject;
    bool ctrlKey;
    bool altKey;
    bool shiftKey;
    bool buttonDown;
    int delta;
    bool commandKey;
    int clickCount;
    double stageX = 0;
    double stageY = 0;
    double pressure = 0;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
