#pragma once
// An error raised by asynchronous code, with the error value.
#include "kit/events/ErrorEvent.hpp"

namespace nme {

class AsyncErrorEvent : public ErrorEvent {
    RT_CLASS(AsyncErrorEvent)
public:
    explicit AsyncErrorEvent(rt::String type, bool bubbles = false, bool cancelable = false,
                             rt::String text = rt::String(""), rt::Dynamic error = rt::Dynamic());

    rt::Dynamic error;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
