#pragma once
// The status code of an HTTP answer.
#include "kit/events/Event.hpp"

namespace nme {

class HTTPStatusEvent : public Event {
    RT_CLASS(HTTPStatusEvent)
public:
    explicit HTTPStatusEvent(rt::String type, bool bubbles = false, bool cancelable = false, int status = 0);

    int status;
    rt::String responseURL = rt::String("");
    rt::Dynamic responseHeaders = rt::Dynamic();

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
