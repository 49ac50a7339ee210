#include "kit/events/AccelerometerEvent.hpp"

#include "kit/events/EventArgs.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

AccelerometerEvent::AccelerometerEvent(rt::String type_, bool bubbles_, bool cancelable_, double timestamp_,
                                       double accelerationX_, double accelerationY_, double accelerationZ_)
    : Event(std::move(type_), bubbles_, cancelable_),
      timestamp(timestamp_),
      accelerationX(accelerationX_),
      accelerationY(accelerationY_),
      accelerationZ(accelerationZ_) {}

rt::Ref<Event> AccelerometerEvent::clone() const {
    auto e =
        rt::make<AccelerometerEvent>(type, bubbles, cancelable, timestamp, accelerationX, accelerationY, accelerationZ);
    return e;
}

rt::String AccelerometerEvent::toString() const { return rt::String(describe("AccelerometerEvent") + "]"); }

RT_REGISTER(AccelerometerEvent, "nme.events.AccelerometerEvent", [](rt::ClassBuilder<AccelerometerEvent>& b) {
    b.extends<Event>()
        .constructor(
            "type: String, bubbles: Bool = false, cancelable: Bool = false, "
            "timestamp: Float = 0, accelerationX: Float = 0, accelerationY: Float = 0, "
            "accelerationZ: Float = 0",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<AccelerometerEvent>(
                    argOr<rt::String>(a, 0, rt::String()), argOr<bool>(a, 1, false), argOr<bool>(a, 2, false),
                    argOr<double>(a, 3, 0), argOr<double>(a, 4, 0), argOr<double>(a, 5, 0), argOr<double>(a, 6, 0)));
            })
        .field<&AccelerometerEvent::timestamp>("timestamp")
        .field<&AccelerometerEvent::accelerationX>("accelerationX")
        .field<&AccelerometerEvent::accelerationY>("accelerationY")
        .field<&AccelerometerEvent::accelerationZ>("accelerationZ")
        .constant("UPDATE", "update");
});

}  // namespace nme
