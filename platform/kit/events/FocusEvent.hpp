/*
 * Declares an event carrying the other object in a focus change, the shift state, a key code and a
 * direction string, with clone and toString overridden.
 */
#pragma once
// Focus moving between interactive objects.
#include "kit/events/EventDispatcher.hpp"

namespace nme {

class FocusEvent : public Event {
    RT_CLASS(FocusEvent)
public:
    explicit FocusEvent(rt::String type, bool bubbles = true, bool cancelable = false,
                        rt::Ref<EventDispatcher> relatedObject = nullptr, bool shiftKey = false, int keyCode = 0,
                        rt::String direction = rt::String("none"));

    rt::Ref<EventDispatcher> relatedObject;
    bool shiftKey;
    int keyCode;
    rt::String direction;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
