#pragma once
// nme.media.Camera: no camera is offered on this player; getCamera() gives null.
#include "runtime/core/Containers.hpp"

namespace nme {

class Camera : public rt::Object {
    RT_CLASS(Camera)
public:
    static rt::Dynamic getCamera(const rt::String& name) {
        (void)name;
        return {};
    }
    static rt::Ref<rt::Array> names() { return rt::make<rt::Array>(); }
    static bool isSupported() { return false; }
};

}  // namespace nme
