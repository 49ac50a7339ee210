/*
 * Declares an ErrorEvent subclass that keeps the uncaught value in a dynamic error field, bubbles
 * by default and overrides clone and toString.
 */
#pragma once
// An error that no handler caught.
#include "kit/events/ErrorEvent.hpp"

namespace nme {

class UncaughtErrorEvent : public ErrorEvent {
    RT_CLASS(UncaughtErrorEvent)
public:
    explicit UncaughtErrorEvent(rt::String type, bool bubbles = true, bool cancelable = false,
                                rt::Dynamic error = rt::Dynamic());

    rt::Dynamic error;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
