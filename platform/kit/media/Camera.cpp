/*
 * Registers Camera with the runtime as nme.media.Camera, exposing its static lookup, name list and
 * support flag to scripts.
 */
#include "kit/media/Camera.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(Camera, "nme.media.Camera", [](rt::ClassBuilder<Camera>& b) {
    b.staticMethod<&Camera::getCamera>("getCamera(name)")
        .staticProperty<&Camera::names>("names")
        .staticProperty<&Camera::isSupported>("isSupported");
});

}  // namespace nme
