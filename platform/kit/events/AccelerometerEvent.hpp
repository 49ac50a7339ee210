/*
 * Declares the accelerometer event, which carries a timestamp and the acceleration along three
 * axes alongside Event's type and its bubbles and cancelable flags.
 */
#pragma once
// A reading of the accelerometer.
#include "kit/events/Event.hpp"

namespace nme {

class AccelerometerEvent : public Event {
    RT_CLASS(AccelerometerEvent)
public:
    explicit AccelerometerEvent(rt::String type, bool bubbles = false, bool cancelable = false, double timestamp = 0,
                                double accelerationX = 0, double accelerationY = 0, double accelerationZ = 0);

    double timestamp;
    double accelerationX;
    double accelerationY;
    double accelerationZ;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
