#pragma once
// A timer tick, or its last one.
#include "kit/events/Event.hpp"

namespace nme {

class TimerEvent : public Event {
    RT_CLASS(TimerEvent)
public:
    explicit TimerEvent(rt::String type, bool bubbles = false, bool cancelable = false);

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
