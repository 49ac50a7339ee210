#pragma once
// nme.sensors.Accelerometer: desktops have none; it exists, says so and never sends "update".
#include "kit/events/EventDispatcher.hpp"

namespace nme {

class Accelerometer : public EventDispatcher {
    RT_CLASS(Accelerometer)
public:
    Accelerometer() = default;
    static bool isSupported() { return false; }
    bool get_muted() const { return true; }
    void setRequestedUpdateInterval(double interval) { (void)interval; }
};

}  // namespace nme
