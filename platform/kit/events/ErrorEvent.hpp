#pragma once
// An error reported as an event, with its text and id.
#include "kit/events/TextEvent.hpp"

namespace nme {

class ErrorEvent : public TextEvent {
    RT_CLASS(ErrorEvent)
public:
    explicit ErrorEvent(rt::String type, bool bubbles = false, bool cancelable = false,
                        rt::String text = rt::String(""), int errorID = 0);

    int errorID;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
