/*
 * Declares the progress event: two int byte counts set at construction, with clone and toString
 * overriding Event's.
 */
#pragma once
// How far a load has come.
#include "kit/events/Event.hpp"

namespace nme {

class ProgressEvent : public Event {
    RT_CLASS(ProgressEvent)
public:
    explicit ProgressEvent(rt::String type, bool bubbles = false, bool cancelable = false, int bytesLoaded = 0,
                           int bytesTotal = 0);

    int bytesLoaded;
    int bytesTotal;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
