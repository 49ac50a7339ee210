/*
 * Registers Accelerometer with the script runtime as a subclass of EventDispatcher. It exposes
 * isSupported, muted and setRequestedUpdateInterval, and its constructor ignores every argument.
 */
#include "kit/sensors/Accelerometer.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(Accelerometer, "nme.sensors.Accelerometer", [](rt::ClassBuilder<Accelerometer>& b) {
    b.extends<EventDispatcher>()
        .constructor([](rt::Args) -> rt::Dynamic { return rt::Dynamic(rt::make<Accelerometer>()); })
        .staticProperty<&Accelerometer::isSupported>("isSupported")
        .property<&Accelerometer::get_muted>("muted")
        .method<&Accelerometer::setRequestedUpdateInterval>("setRequestedUpdateInterval(interval)");
});

}  // namespace nme
