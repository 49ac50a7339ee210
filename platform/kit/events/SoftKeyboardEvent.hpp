/*
 * Declares the soft keyboard event. EventDispatcher.hpp is included, not just Event.hpp, because
 * relatedObject holds a Ref to an EventDispatcher.
 */
#pragma once
// The on-screen keyboard showing or hiding.
#include "kit/events/EventDispatcher.hpp"

namespace nme {

class SoftKeyboardEvent : public Event {
    RT_CLASS(SoftKeyboardEvent)
public:
    explicit SoftKeyboardEvent(rt::String type, bool bubbles = false, bool cancelable = false,
                               rt::Ref<EventDispatcher> relatedObject = nullptr,
                               rt::String triggerType = rt::String(""));

    rt::Ref<EventDispatcher> relatedObject;
    rt::String triggerType;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
