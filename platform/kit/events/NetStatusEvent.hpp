#pragma once
// A status record of a net connection or stream.
#include "kit/events/Event.hpp"

namespace nme {

class NetStatusEvent : public Event {
    RT_CLASS(NetStatusEvent)
public:
    explicit NetStatusEvent(rt::String type, bool bubbles = false, bool cancelable = false,
                            rt::Dynamic info = rt::Dynamic());

    rt::Dynamic info;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
