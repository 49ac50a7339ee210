#pragma once
// A pointer event on an object of a 3D scene, with where the ray met it.
#include "kit/events/Event.hpp"
#include "kit/geom/Vector3D.hpp"

namespace away3d {

class Object3D;

class MouseEvent3D : public nme::Event {
    RT_CLASS(MouseEvent3D)
public:
    static constexpr const char* MOUSE_OVER = "mouseOver3d";
    static constexpr const char* MOUSE_OUT = "mouseOut3d";
    static constexpr const char* MOUSE_UP = "mouseUp3d";
    static constexpr const char* MOUSE_DOWN = "mouseDown3d";
    static constexpr const char* MOUSE_MOVE = "mouseMove3d";
    static constexpr const char* CLICK = "click3d";
    static constexpr const char* DOUBLE_CLICK = "doubleClick3d";
    static constexpr const char* MOUSE_WHEEL = "mouseWheel3d";

    explicit MouseEvent3D(rt::String type);
    ~MouseEvent3D() override;
    rt::Ref<nme::Event> clone() const override;

    rt::Ref<Object3D> object;
    rt::Dynamic view;
    double screenX = 0, screenY = 0;
    double localX = 0, localY = 0, localZ = 0;  // hit point in the object's space
    double sceneX = 0, sceneY = 0, sceneZ = 0;  // hit point in the scene
    double u = 0, v = 0;
    int index = 0, subGeometryIndex = 0;
    int delta = 0;
    bool ctrlKey = false, altKey = false, shiftKey = false;
    rt::Ref<nme::Vector3D> get_localPosition() const { return rt::make<nme::Vector3D>(localX, localY, localZ); }
    rt::Ref<nme::Vector3D> get_scenePosition() const { return rt::make<nme::Vector3D>(sceneX, sceneY, sceneZ); }
};

}  // namespace away3d
