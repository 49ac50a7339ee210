#pragma once
// Text typed into the focused object, or a link followed.
#include "kit/events/Event.hpp"

namespace nme {

class TextEvent : public Event {
    RT_CLASS(TextEvent)
public:
    explicit TextEvent(rt::String type, bool bubbles = false, bool cancelable = false,
                       rt::String text = rt::String(""));

    rt::String text;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
