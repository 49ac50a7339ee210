/*
 * Declares the status event: two strings, code and level, both empty by default, with clone and
 * toString overriding Event's.
 */
#pragma once
// A device or connection status report.
#include "kit/events/Event.hpp"

namespace nme {

class StatusEvent : public Event {
    RT_CLASS(StatusEvent)
public:
    explicit StatusEvent(rt::String type, bool bubbles = false, bool cancelable = false,
                         rt::String code = rt::String(""), rt::String level = rt::String(""));

    rt::String code;
    rt::String level;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
