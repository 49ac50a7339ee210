#pragma once
// The stage entering or leaving full screen.
#include "kit/events/ActivityEvent.hpp"

namespace nme {

class FullScreenEvent : public ActivityEvent {
    RT_CLASS(FullScreenEvent)
public:
    explicit FullScreenEvent(rt::String type, bool bubbles = false, bool cancelable = false, bool fullScreen = false);

    bool fullScreen;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
