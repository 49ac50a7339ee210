/*
 * Three camera controllers, registered for scripts. LookAtController turns its target to face
 * either an object's scene position or a fixed point. HoverController first places the target on a
 * sphere around that focus from pan, tilt and distance, then reuses the look-at step.
 * FirstPersonController only rotates its target, and moves it on walk and strafe calls. Setters
 * store a goal angle and call notifyUpdate. update() moves the current angles towards the goals
 * through stepAngles before touching the target, so repeated updates ease the motion in.
 */
#include "kit3d/controllers/Controllers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

namespace {
// Radians per degree. Angles are kept in degrees and converted only where sin and cos need them.
constexpr double kDegrees = 3.14159265358979323846 / 180;
constexpr double kInf = std::numeric_limits<double>::infinity();

// fmod keeps the sign of its first argument, so a negative rest is moved up by 360: -30 gives 330,
// and 725 gives 5.
double wrap360(double a) {
    a = std::fmod(a, 360);
    return a < 0 ? a + 360 : a;
}
// One smoothing step from `current` towards `goal`.
double approach(double current, double goal, int steps, bool interpolate) {
    // Each step closes 1/(steps+1) of the gap. With the default 8, a move from 0 to 90 goes to 10,
    // then 18.9, and so on. It never lands exactly on the goal, which stepAngles handles.
    if (!interpolate || steps <= 0) return goal;
    return current + (goal - current) / (double(steps) + 1);
}
// Both angles one step nearer their goals; a wrapping pan turns the short way round.
void stepAngles(double& pan, double panGoal, double& tilt, double tiltGoal, int steps, bool wrap, bool interpolate) {
    // With wrapping, the current pan is shifted by 360 so the gap is at most 180. At 10 heading
    // for 350 it becomes 370 and then steps down towards 350, a 20 degree turn instead of 340. The
    // current angle can therefore sit outside 0 to 360.
    if (wrap) {
        if (panGoal - pan > 180) pan += 360;
        else if (pan - panGoal > 180) pan -= 360;
    }
    pan = approach(pan, panGoal, steps, interpolate);
    tilt = approach(tilt, tiltGoal, steps, interpolate);
    // Snapping within 0.01 degree ends the geometric approach, so the current angles equal the
    // goals after a finite number of updates.
    if (std::abs(pan - panGoal) < 0.01) pan = panGoal;
    if (std::abs(tilt - tiltGoal) < 0.01) tilt = tiltGoal;
}
// Null stands for an argument left out, and maps to the fallback.
double anyNumber(const rt::Dynamic& v, double fallback) { return v.isNull() ? fallback : v.asFloat(); }
}  // namespace

// The constructor's notifyUpdate runs LookAtController::update, turning the target towards the
// focus at once when autoUpdate is on and a target is given.
LookAtController::LookAtController(Entity* target, ObjectContainer3D* lookAt)
    : ControllerBase(target), lookAtObject_(lookAt) {
    notifyUpdate();
}

void LookAtController::set_lookAtObject(ObjectContainer3D* o) {
    lookAtObject_ = rt::Ref<ObjectContainer3D>(o);
    notifyUpdate();
}

// A null point means the origin. Clearing lookAtObject_ makes focus() use this point from now on,
// since an object takes precedence over the point.
void LookAtController::set_lookAtPosition(const nme::Vector3D* p) {
    lookAtPosition_ = p ? p->vec() : geom::Vec3{};
    lookAtObject_ = nullptr;
    notifyUpdate();
}

geom::Vec3 LookAtController::focus() { return lookAtObject_ ? lookAtObject_->scenePosition() : lookAtPosition_; }

void LookAtController::update(bool) {
    // interpolate is ignored, so looking is never smoothed, and the up direction is fixed to +y.
    if (target_) target_->lookAtPoint(focus(), geom::Vec3{0, 1, 0, 0});
}

// The base is built with a null target so its notifyUpdate does nothing while the angle fields are
// still unset. The target is stored and notifyUpdate called only at the end, when every field is
// ready.
HoverController::HoverController(Entity* target, ObjectContainer3D* lookAt, double pan, double tilt, double dist,
                                 double minTilt, double maxTilt, const rt::Dynamic& minPan, const rt::Dynamic& maxPan,
                                 const rt::Dynamic& stepsValue, const rt::Dynamic& yFactorValue,
                                 const rt::Dynamic& wrapValue)
    : LookAtController(nullptr, lookAt),
      panAngle(pan),
      tiltAngle(tilt),
      distance(dist),
      minTiltAngle(minTilt),
      maxTiltAngle(maxTilt),
      minPanAngle(anyNumber(minPan, -kInf)),
      maxPanAngle(anyNumber(maxPan, kInf)),
      steps(stepsValue.isNull() ? 8 : stepsValue.asInt()),
      yFactor(anyNumber(yFactorValue, 2)),
      wrapPanAngle(wrapValue.isNull() ? false : rt::fromDynamic<bool>(wrapValue)) {
    // Tilt is clamped between the two limits in whichever order they were given. The current
    // angles start at the goals, so the first update places the target without easing in from
    // zero.
    tiltAngle = std::clamp(tiltAngle, std::min(minTiltAngle, maxTiltAngle), std::max(minTiltAngle, maxTiltAngle));
    currentPanAngle = panAngle;
    currentTiltAngle = tiltAngle;
    target_ = rt::Ref<Entity>(target);
    notifyUpdate();
}

void HoverController::setPanAngle(double v) {
    // With the default null limits these are -inf and +inf, and the clamp leaves v unchanged.
    // Wrapping happens after the clamp.
    v = std::clamp(v, minPanAngle, maxPanAngle);
    panAngle = wrapPanAngle ? wrap360(v) : v;
    notifyUpdate();
}

void HoverController::setTiltAngle(double v) {
    tiltAngle = std::clamp(v, std::min(minTiltAngle, maxTiltAngle), std::max(minTiltAngle, maxTiltAngle));
    notifyUpdate();
}

void HoverController::setDistance(double v) {
    distance = v;
    notifyUpdate();
}

void HoverController::update(bool interpolate) {
    // The angles step even without a target, so a target assigned later is placed at the angles
    // reached so far.
    stepAngles(currentPanAngle, panAngle, currentTiltAngle, tiltAngle, steps, wrapPanAngle, interpolate);
    if (!target_) return;
    const geom::Vec3 c = focus();
    const double pan = currentPanAngle * kDegrees, tilt = currentTiltAngle * kDegrees;
    // Spherical placement around the focus c. Pan 0, tilt 0 and distance 1000 put the target at
    // (c.x, c.y, c.z - 1000); pan 90 moves it to c.x + 1000. The vertical part is multiplied by
    // yFactor, so tilt 30 with yFactor 2 lifts it by 1000 rather than 500.
    target_->moveTo(c.x + distance * std::sin(pan) * std::cos(tilt), c.y + distance * std::sin(tilt) * yFactor,
                    c.z - distance * std::cos(pan) * std::cos(tilt));
    // Facing the focus has to come after the move, since the look direction depends on the new
    // position.
    LookAtController::update(interpolate);
}

// As with HoverController, the base gets a null target so nothing updates before the fields are
// set.
FirstPersonController::FirstPersonController(Entity* target, double pan, double tilt, double minTilt, double maxTilt,
                                             int s, bool wrap)
    : ControllerBase(nullptr),
      panAngle(pan),
      tiltAngle(tilt),
      minTiltAngle(minTilt),
      maxTiltAngle(maxTilt),
      steps(s),
      wrapPanAngle(wrap) {
    tiltAngle = std::clamp(tiltAngle, std::min(minTiltAngle, maxTiltAngle), std::max(minTiltAngle, maxTiltAngle));
    currentPanAngle = panAngle;
    currentTiltAngle = tiltAngle;
    target_ = rt::Ref<Entity>(target);
    notifyUpdate();
}

void FirstPersonController::setPanAngle(double v) {
    // Unlike tilt, pan has no limits here and is only wrapped.
    panAngle = wrapPanAngle ? wrap360(v) : v;
    notifyUpdate();
}

void FirstPersonController::setTiltAngle(double v) {
    tiltAngle = std::clamp(v, std::min(minTiltAngle, maxTiltAngle), std::max(minTiltAngle, maxTiltAngle));
    notifyUpdate();
}

void FirstPersonController::incrementWalk(double d) {
    // A zero distance returns before moveTo, so no position event is sent.
    if (!target_ || d == 0) return;
    // Flying moves along the target's own facing, tilt included, while walking stays level.
    if (fly) return target_->moveForward(d);
    const double pan = currentPanAngle * kDegrees;
    // A level walk uses only the current pan: pan 0 moves along +z, pan 90 along +x, and y is
    // unchanged.
    target_->moveTo(target_->get_x() + d * std::sin(pan), target_->get_y(), target_->get_z() + d * std::cos(pan));
}

void FirstPersonController::incrementStrafe(double d) {
    if (!target_ || d == 0) return;
    if (fly) return target_->moveRight(d);
    const double pan = currentPanAngle * kDegrees;
    // Strafing is the walk direction turned by a right angle: pan 0 moves along +x, and pan 90
    // along -z.
    target_->moveTo(target_->get_x() + d * std::cos(pan), target_->get_y(), target_->get_z() - d * std::sin(pan));
}

void FirstPersonController::update(bool interpolate) {
    stepAngles(currentPanAngle, panAngle, currentTiltAngle, tiltAngle, steps, wrapPanAngle, interpolate);
    // Tilt becomes the rotation about x and pan the rotation about y. Roll is always 0.
    if (target_) target_->rotateTo(currentTiltAngle, currentPanAngle, 0);
}

// update is exposed to scripts with interpolate defaulting to true.
RT_REGISTER(ControllerBase, "away3d.controllers.ControllerBase", [](rt::ClassBuilder<ControllerBase>& b) {
    b.property<&ControllerBase::get_targetObject, &ControllerBase::set_targetObject>("targetObject")
        .field<&ControllerBase::autoUpdate>("autoUpdate")
        .method<&ControllerBase::update>("update(interpolate)", rt::defaults(true));
});

RT_REGISTER(LookAtController, "away3d.controllers.LookAtController", [](rt::ClassBuilder<LookAtController>& b) {
    b.extends<ControllerBase>()
        .constructor<Entity*, ObjectContainer3D*>("targetObject, lookAtObject")
        .property<&LookAtController::get_lookAtObject, &LookAtController::set_lookAtObject>("lookAtObject")
        .property<&LookAtController::get_lookAtPosition, &LookAtController::set_lookAtPosition>("lookAtPosition");
});

// Angle properties read the field directly but write through the setter. Script assignments
// therefore get the same clamping, wrapping and autoUpdate as C++ callers.
#define KIT3D_ANGLE(T, name, setter) \
    property(                        \
        #name, [](T& c) { return rt::Dynamic(c.name); }, [](T& c, const rt::Dynamic& v) { c.setter(v.asFloat()); })

RT_REGISTER(HoverController, "away3d.controllers.HoverController", [](rt::ClassBuilder<HoverController>& b) {
    b.extends<LookAtController>()
        .constructor(
            "targetObject: away3d.entities.Entity = nil, lookAtObject: away3d.containers.ObjectContainer3D = nil, "
            "panAngle: Float = 0, tiltAngle: Float = 90, distance: Float = 1000, minTiltAngle: Float = -90, "
            "maxTiltAngle: Float = 90, minPanAngle: Float = nil, maxPanAngle: Float = nil, steps: Int = nil, "
            "yFactor: Float = nil, wrapPanAngle: Bool = nil",
            [](rt::Args a) -> rt::Dynamic {
                // The first seven arguments are read leniently, with fallbacks matching the
                // declared defaults. The last five are passed as they arrive, so a null still
                // selects the constructor's own defaults.
                auto num = [&](size_t i, double fallback) { return rt::lenientArg<double>(a, i, fallback); };
                return rt::Dynamic(rt::make<HoverController>(
                    rt::lenientArg<Entity*>(a, 0), rt::lenientArg<ObjectContainer3D*>(a, 1), num(2, 0), num(3, 90),
                    num(4, 1000), num(5, -90), num(6, 90), rt::arg(a, 7), rt::arg(a, 8), rt::arg(a, 9), rt::arg(a, 10),
                    rt::arg(a, 11)));
            })
        .KIT3D_ANGLE(HoverController, panAngle, setPanAngle)
        .KIT3D_ANGLE(HoverController, tiltAngle, setTiltAngle)
        .KIT3D_ANGLE(HoverController, distance, setDistance)
        .field<&HoverController::minTiltAngle>("minTiltAngle")
        .field<&HoverController::maxTiltAngle>("maxTiltAngle")
        .field<&HoverController::minPanAngle>("minPanAngle")
        .field<&HoverController::maxPanAngle>("maxPanAngle")
        .field<&HoverController::steps>("steps")
        .field<&HoverController::yFactor>("yFactor")
        .field<&HoverController::wrapPanAngle>("wrapPanAngle")
        .field<&HoverController::currentPanAngle>("currentPanAngle")
        .field<&HoverController::currentTiltAngle>("currentTiltAngle");
});

RT_REGISTER(FirstPersonController, "away3d.controllers.FirstPersonController",
            [](rt::ClassBuilder<FirstPersonController>& b) {
                // The defaults cover the six arguments after targetObject and match the values in
                // the C++ declaration.
                b.extends<ControllerBase>()
                    .constructor<Entity*, double, double, double, double, int, bool>(
                        "targetObject, panAngle, tiltAngle, minTiltAngle, maxTiltAngle, steps, wrapPanAngle",
                        rt::defaults(0.0, 90.0, -90.0, 90.0, 8, false))
                    .KIT3D_ANGLE(FirstPersonController, panAngle, setPanAngle)
                    .KIT3D_ANGLE(FirstPersonController, tiltAngle, setTiltAngle)
                    .field<&FirstPersonController::minTiltAngle>("minTiltAngle")
                    .field<&FirstPersonController::maxTiltAngle>("maxTiltAngle")
                    .field<&FirstPersonController::steps>("steps")
                    .field<&FirstPersonController::wrapPanAngle>("wrapPanAngle")
                    .field<&FirstPersonController::fly>("fly")
                    .field<&FirstPersonController::currentPanAngle>("currentPanAngle")
                    .field<&FirstPersonController::currentTiltAngle>("currentTiltAngle")
                    .method<&FirstPersonController::incrementWalk>("incrementWalk(distance)")
                    .method<&FirstPersonController::incrementStrafe>("incrementStrafe(distance)");
            });
#undef KIT3D_ANGLE

}  // namespace away3d
