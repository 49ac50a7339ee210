#pragma once
// A mouse event: where the pointer is, the buttons and keys held, the wheel and the click count.
#include "kit/events/EventDispatcher.hpp"

namespace nme {

class MouseEvent : public Event {
    RT_CLASS(MouseEvent)
public:
    explicit MouseEvent(rt::String type, bool bubbles = true, bool cancelable = false, double localX = 0,
                        double localY = 0, rt::Ref<EventDispatcher> relatedObject = nullptr, bool ctrlKey = false,
                        bool altKey = false, bool shiftKey = false, bool buttonDown = false, int delta = 0,
                        bool commandKey = false, int clickCount = 0);

    double localX;
    double localY;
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
    // Set where the stage position is known (the kit's own input); an event made by a script
    // takes it from localX and localY and its target's place when dispatched.
    bool stagePlaced = false;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
