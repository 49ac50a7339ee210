#pragma once
// A sound asking for its next samples.
#include "kit/events/Event.hpp"

namespace nme {

class SampleDataEvent : public Event {
    RT_CLASS(SampleDataEvent)
public:
    explicit SampleDataEvent(rt::String type, bool bubbles = false, bool cancelable = false, double position = 0,
                             rt::Dynamic data = rt::Dynamic());

    double position;
    rt::Dynamic data;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
