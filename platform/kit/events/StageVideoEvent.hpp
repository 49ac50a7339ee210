#pragma once
// A change in how stage video is rendered.
#include "kit/events/Event.hpp"

namespace nme {

class StageVideoEvent : public Event {
    RT_CLASS(StageVideoEvent)
public:
    explicit StageVideoEvent(rt::String type, bool bubbles = false, bool cancelable = false,
                             rt::String status = rt::String(""));

    rt::String status;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
