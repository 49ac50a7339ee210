#pragma once
// Camera controllers: each moves its target entity towards the angles it was given, a step
// at a time (`steps` smooths the motion; 0 moves at once). With autoUpdate a change of angle
// updates the target at once; otherwise the script calls update() every frame.
#include "kit3d/entities/Entity.hpp"

namespace away3d {

class ControllerBase : public rt::Object {
    RT_CLASS(ControllerBase)
public:
    explicit ControllerBase(Entity* target) : target_(target) {}
    rt::Ref<Entity> get_targetObject() const { return target_; }
    void set_targetObject(Entity* t) {
        target_ = rt::Ref<Entity>(t);
        notifyUpdate();
    }
    bool autoUpdate = true;
    virtual void update(bool interpolate) {}
    void updateNow() { update(true); }

protected:
    void notifyUpdate() {
        if (autoUpdate && target_) update(true);
    }
    rt::Ref<Entity> target_;
};

class LookAtController : public ControllerBase {
    RT_CLASS(LookAtController)
public:
    LookAtController(Entity* target, ObjectContainer3D* lookAtObject);
    rt::Ref<ObjectContainer3D> get_lookAtObject() const { return lookAtObject_; }
    void set_lookAtObject(ObjectContainer3D* o);
    rt::Ref<nme::Vector3D> get_lookAtPosition() const { return rt::make<nme::Vector3D>(lookAtPosition_); }
    void set_lookAtPosition(const nme::Vector3D* p);
    void update(bool interpolate) override;

protected:
    // Where the target looks: the object's scene position, or the fixed point.
    geom::Vec3 focus();
    rt::Ref<ObjectContainer3D> lookAtObject_;
    geom::Vec3 lookAtPosition_;
};

class HoverController : public LookAtController {
    RT_CLASS(HoverController)
public:
    // The last five come unconverted: pan limits are unlimited when null, steps 8, yFactor 2 and
    // wrapPanAngle false when null.
    HoverController(Entity* target, ObjectContainer3D* lookAtObject, double panAngle, double tiltAngle, double distance,
                    double minTiltAngle, double maxTiltAngle, const rt::Dynamic& minPanAngle,
                    const rt::Dynamic& maxPanAngle, const rt::Dynamic& steps, const rt::Dynamic& yFactor,
                    const rt::Dynamic& wrapPanAngle);

    double panAngle, tiltAngle, distance, minTiltAngle, maxTiltAngle, minPanAngle, maxPanAngle;
    int steps;
    double yFactor;
    bool wrapPanAngle;
    double currentPanAngle, currentTiltAngle;
    // Writes through the properties clamp (and wrap) and update when autoUpdate is on.
    void setPanAngle(double v);
    void setTiltAngle(double v);
    void setDistance(double v);
    void update(bool interpolate) override;
};

class FirstPersonController : public ControllerBase {
    RT_CLASS(FirstPersonController)
public:
    FirstPersonController(Entity* target, double panAngle = 0, double tiltAngle = 90, double minTiltAngle = -90,
                          double maxTiltAngle = 90, int steps = 8, bool wrapPanAngle = false);
    double panAngle, tiltAngle, minTiltAngle, maxTiltAngle;
    int steps;
    bool wrapPanAngle;
    bool fly = false;
    double currentPanAngle, currentTiltAngle;
    void setPanAngle(double v);
    void setTiltAngle(double v);
    void incrementWalk(double distance);
    void incrementStrafe(double distance);
    void update(bool interpolate) override;
};

}  // namespace away3d
