/*
 * Declares the security error event as an ErrorEvent with the same constructor parameters and no
 * fields of its own.
 */
#pragma once
// A refused access.
#include "kit/events/ErrorEvent.hpp"

namespace nme {

class SecurityErrorEvent : public ErrorEvent {
    RT_CLASS(SecurityErrorEvent)
public:
    explicit SecurityErrorEvent(rt::String type, bool bubbles = false, bool cancelable = false,
                                rt::String text = rt::String(""), int errorID = 0);

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
