/*
 * Declares an ErrorEvent subclass whose events bubble by default.
 */
#pragma once
// A failed read or load.
#include "kit/events/ErrorEvent.hpp"

namespace nme {

class IOErrorEvent : public ErrorEvent {
    RT_CLASS(IOErrorEvent)
public:
    explicit IOErrorEvent(rt::String type, bool bubbles = true, bool cancelable = false,
                          rt::String text = rt::String(""), int errorID = 0);

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
