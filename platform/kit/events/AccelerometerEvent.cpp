/*
 * Implements the accelerometer event. The constructor passes type, bubbles and cancelable to Event
 * and keeps the timestamp and the three acceleration readings. clone copies all seven values into
 * a new event, and toString reuses Event's text prefix.
 */
#include "kit/events/AccelerometerEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

AccelerometerEvent::AccelerometerEvent(rt::String type_, bool bubbles_, bool cancelable_, double timestamp_,
                                       double accelerationX_, double accelerationY_, double accelerationZ_)
    : Event(std::move(type_), bubbles_, cancelable_),
      timestamp(timestamp_),
      accelerationX(accelerationX_),
      accelerationY(accelerationY_),
      accelerationZ(accelerationZ_) {}

// Only the seven constructor values are copied; other Event fields, such as target, are not passed
// on.
rt::Ref<Event> AccelerometerEvent::clone() const {
    auto e =
        rt::make<AccelerometerEvent>(type, bubbles, cancelable, timestamp, accelerationX, accelerationY, accelerationZ);
    return e;
}

// Only the base fields appear, for example [AccelerometerEvent type="update" bubbles=false
// cancelable=false], without the readings.
rt::String AccelerometerEvent::toString() const { return rt::String(describe("AccelerometerEvent") + "]"); }

// Scripts must give type; the other six arguments default to false, false and zeros.
RT_REGISTER(AccelerometerEvent, "nme.events.AccelerometerEvent", [](rt::ClassBuilder<AccelerometerEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, double, double, double, double>(
            "type, bubbles, cancelable, timestamp, accelerationX, accelerationY, accelerationZ",
            rt::defaults(false, false, 0.0, 0.0, 0.0, 0.0))
        .field<&AccelerometerEvent::timestamp>("timestamp")
        .field<&AccelerometerEvent::accelerationX>("accelerationX")
        .field<&AccelerometerEvent::accelerationY>("accelerationY")
        .field<&AccelerometerEvent::accelerationZ>("accelerationZ")
        .constant("UPDATE", "update");
});

}  // namespace nme
