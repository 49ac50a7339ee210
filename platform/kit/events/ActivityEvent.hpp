#pragma once
// A camera or microphone starting or stopping.
#include "kit/events/Event.hpp"

namespace nme {

class ActivityEvent : public Event {
    RT_CLASS(ActivityEvent)
public:
    explicit ActivityEvent(rt::String type, bool bubbles = false, bool cancelable = false, bool activating = false);

    bool activating;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
