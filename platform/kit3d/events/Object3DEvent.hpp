/*
 * Declares the event type texts an Object3D change is reported under, and an event that carries
 * the changed object in a counted reference. clone() is overridden so the event can be sent again
 * as a copy of its own kind.
 */
#pragma once
// Sent by an Object3D when its place, turn, scale or scene changes.
#include "kit/events/Event.hpp"

namespace away3d {

class Object3D;

class Object3DEvent : public nme::Event {
    RT_CLASS(Object3DEvent)
public:
    static constexpr const char* SCENE_CHANGED = "sceneChanged";
    static constexpr const char* VISIBLITY_UPDATED = "visiblityUpdated";
    static constexpr const char* POSITION_CHANGED = "positionChanged";
    static constexpr const char* ROTATION_CHANGED = "rotationChanged";
    static constexpr const char* SCALE_CHANGED = "scaleChanged";
    static constexpr const char* SCENETRANSFORM_CHANGED = "scenetransformChanged";

    Object3DEvent(rt::String type, Object3D* object);
    rt::Ref<Object3D> object;
    ~Object3DEvent() override;
    rt::Ref<nme::Event> clone() const override;
};

}  // namespace away3d
