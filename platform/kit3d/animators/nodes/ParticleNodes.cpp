/*
 * Implements each particle node's contribution to a ParticleState. Position and velocity add to
 * the offset, and the Bezier node adds a quadratic curve driven by progress. The colour and scale
 * nodes blend between two ends, either by progress or by a sine cycle, and the billboard node
 * marks the particle to face the camera. A node not in GLOBAL mode first looks up its per-particle
 * value in ParticleProperties under its key, and falls back to its constructor value when none is
 * set. The registrations expose the constructors, fields and key constants to scripts.
 */
#include "kit3d/animators/nodes/ParticleNodes.hpp"

#include <cmath>

#include "kit3d/animators/ParticleAnimationSet.hpp"
#include "kit3d/library/assets/Asset3DType.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

namespace {
constexpr double kTwoPi = 2 * 3.14159265358979323846;
// Null script arguments become a default vector or colour transform.
geom::Vec3 vec(const nme::Vector3D* v) { return v ? v->vec() : geom::Vec3{}; }
geom::ColorXform xform(const nme::ColorTransform* c) { return c ? c->xform() : geom::ColorXform{}; }
// lerp(2, 4, 0.25) = 2.5. Values of s outside 0 to 1 extrapolate.
double lerp(double a, double b, double s) { return a + (b - a) * s; }
}  // namespace

rt::String ParticleNodeBase::get_assetType() const { return rt::String(Asset3DType::ANIMATION_NODE); }

geom::Vec3 ParticleNodeBase::vectorOf(const ParticleProperties& props, const char* key,
                                      const geom::Vec3& global) const {
    // LOCAL_STATIC and LOCAL_DYNAMIC both read the per-particle value here; only GLOBAL skips the
    // lookup.
    if (mode == ParticlePropertiesMode::GLOBAL) return global;
    // A missing key, or a value that is not a Vector3D, falls back to the global value.
    if (auto* v = props.value(key).as<nme::Vector3D>()) return v->vec();
    return global;
}

ParticlePositionNode::ParticlePositionNode(int m, const nme::Vector3D* p) : ParticleNodeBase(m), position(vec(p)) {}
void ParticlePositionNode::apply(const ParticleProperties& props, ParticleState& s) const {
    // The displacement is added rather than assigned, so several nodes can combine.
    s.offset = s.offset.plus(vectorOf(props, POSITION_VECTOR3D, position));
}

ParticleVelocityNode::ParticleVelocityNode(int m, const nme::Vector3D* v) : ParticleNodeBase(m), velocity(vec(v)) {}
void ParticleVelocityNode::apply(const ParticleProperties& props, ParticleState& s) const {
    const geom::Vec3 v = vectorOf(props, VELOCITY_VECTOR3D, velocity);
    // Linear motion: velocity (2, 0, 0) at t = 1.5 s adds (3, 0, 0).
    s.offset = s.offset.plus({v.x * s.t, v.y * s.t, v.z * s.t, 0});
}

ParticleBezierCurveNode::ParticleBezierCurveNode(int m, const nme::Vector3D* c, const nme::Vector3D* e)
    : ParticleNodeBase(m), controlPoint(vec(c)), endPoint(vec(e)) {}
void ParticleBezierCurveNode::apply(const ParticleProperties& props, ParticleState& s) const {
    const geom::Vec3 c = vectorOf(props, BEZIER_CONTROL_VECTOR3D, controlPoint);
    const geom::Vec3 e = vectorOf(props, BEZIER_END_VECTOR3D, endPoint);
    // Quadratic Bezier starting at the particle centre, B(u) = 2(1-u)u·c + u²·e, with the
    // start-point term zero. At u = 0.5, a = 0.5 and b = 0.25. Progress stays 0 unless the set
    // uses duration, so the curve then stays at its start.
    const double u = s.progress, a = 2 * (1 - u) * u, b = u * u;
    s.offset = s.offset.plus({c.x * a + e.x * b, c.y * a + e.y * b, c.z * a + e.z * b, 0});
}

ParticleFollowNode::ParticleFollowNode(bool p, bool r, bool sm) : usesPosition(p), usesRotation(r), smooth(sm) {}

ParticleColorNode::ParticleColorNode(int m, bool mult, bool off, bool cycle, bool phase, nme::ColorTransform* start,
                                     nme::ColorTransform* end, double duration, double phaseValue)
    : ParticleNodeBase(m),
      usesMultiplier(mult),
      usesOffset(off),
      usesCycle(cycle),
      usesPhase(phase),
      startColor(xform(start)),
      endColor(xform(end)),
      cycleDuration(duration),
      cyclePhase(phaseValue) {}

void ParticleColorNode::apply(const ParticleProperties& props, ParticleState& s) const {
    geom::ColorXform a = startColor, b = endColor;
    if (mode != ParticlePropertiesMode::GLOBAL) {
        // Each end is overridden on its own, so a particle may supply only a start colour.
        if (auto* c = props.value(COLOR_START_COLORTRANSFORM).as<nme::ColorTransform>()) a = c->xform();
        if (auto* c = props.value(COLOR_END_COLORTRANSFORM).as<nme::ColorTransform>()) b = c->xform();
    }
    double u = s.progress;
    // A cycle replaces progress with a sine wave between 0 and 1: cycleDuration 2 s at t = 0.5 s
    // gives sin(π/2), so u = 1. cyclePhase is in degrees, and 90 shifts the wave by a quarter
    // period.
    if (usesCycle && cycleDuration > 0)
        u = (std::sin(s.t / cycleDuration * kTwoPi + (usesPhase ? cyclePhase * kTwoPi / 360 : 0)) + 1) / 2;
    // Multipliers combine by multiplication and offsets by addition, so stacked colour nodes
    // compose.
    if (usesMultiplier) {
        s.color.redMultiplier *= lerp(a.redMultiplier, b.redMultiplier, u);
        s.color.greenMultiplier *= lerp(a.greenMultiplier, b.greenMultiplier, u);
        s.color.blueMultiplier *= lerp(a.blueMultiplier, b.blueMultiplier, u);
        s.color.alphaMultiplier *= lerp(a.alphaMultiplier, b.alphaMultiplier, u);
    }
    if (usesOffset) {
        s.color.redOffset += lerp(a.redOffset, b.redOffset, u);
        s.color.greenOffset += lerp(a.greenOffset, b.greenOffset, u);
        s.color.blueOffset += lerp(a.blueOffset, b.blueOffset, u);
        s.color.alphaOffset += lerp(a.alphaOffset, b.alphaOffset, u);
    }
}

ParticleScaleNode::ParticleScaleNode(int m, bool cycle, bool phase, double mn, double mx, double duration, double ph)
    : ParticleNodeBase(m),
      usesCycle(cycle),
      usesPhase(phase),
      minScale(mn),
      maxScale(mx),
      cycleDuration(duration),
      cyclePhase(ph) {}

void ParticleScaleNode::apply(const ParticleProperties& props, ParticleState& s) const {
    double lo = minScale, hi = maxScale;
    if (mode != ParticlePropertiesMode::GLOBAL)
        if (auto* v = props.value(SCALE_VECTOR3D).as<nme::Vector3D>()) lo = v->x, hi = v->y;
    double u = s.progress;
    if (usesCycle && cycleDuration > 0)
        u = (std::sin(s.t / cycleDuration * kTwoPi + (usesPhase ? cyclePhase * kTwoPi / 360 : 0)) + 1) / 2;
    // Scale multiplies: minScale 0.5 and maxScale 2 at u = 0.5 give ×1.25.
    s.scale *= lerp(lo, hi, u);
}

ParticleBillboardNode::ParticleBillboardNode(const nme::Vector3D* a) : axis(vec(a)), hasAxis(a != nullptr) {}
void ParticleBillboardNode::apply(const ParticleProperties&, ParticleState& s) const {
    s.billboard = true;
    // hasAxis records whether an axis was given. Without one, the stored axis is the default
    // vector.
    s.hasAxis = hasAxis;
    s.billboardAxis = axis;
}

RT_REGISTER(ParticlePropertiesMode, "away3d.animators.data.ParticlePropertiesMode",
            [](rt::ClassBuilder<ParticlePropertiesMode>& b) {
                // These are the int values the node constructors take as mode. Only GLOBAL gets
                // special treatment.
                b.constant("GLOBAL", ParticlePropertiesMode::GLOBAL)
                    .constant("LOCAL_STATIC", ParticlePropertiesMode::LOCAL_STATIC)
                    .constant("LOCAL_DYNAMIC", ParticlePropertiesMode::LOCAL_DYNAMIC);
            });

RT_REGISTER(ParticleNodeBase, "away3d.animators.nodes.ParticleNodeBase", [](rt::ClassBuilder<ParticleNodeBase>& b) {
    b.extends<NamedAssetBase>().field<&ParticleNodeBase::mode>("mode", false);
});

RT_REGISTER(ParticlePositionNode, "away3d.animators.nodes.ParticlePositionNode",
            [](rt::ClassBuilder<ParticlePositionNode>& b) {
                b.extends<ParticleNodeBase>()
                    .constructor<int, const nme::Vector3D*>("mode, position")
                    .constant("POSITION_VECTOR3D", ParticlePositionNode::POSITION_VECTOR3D);
            });

RT_REGISTER(ParticleVelocityNode, "away3d.animators.nodes.ParticleVelocityNode",
            [](rt::ClassBuilder<ParticleVelocityNode>& b) {
                b.extends<ParticleNodeBase>()
                    .constructor<int, const nme::Vector3D*>("mode, velocity")
                    .constant("VELOCITY_VECTOR3D", ParticleVelocityNode::VELOCITY_VECTOR3D);
            });

RT_REGISTER(ParticleBezierCurveNode, "away3d.animators.nodes.ParticleBezierCurveNode",
            [](rt::ClassBuilder<ParticleBezierCurveNode>& b) {
                b.extends<ParticleNodeBase>()
                    .constructor<int, const nme::Vector3D*, const nme::Vector3D*>("mode, controlPoint, endPoint")
                    .constant("BEZIER_CONTROL_VECTOR3D", ParticleBezierCurveNode::BEZIER_CONTROL_VECTOR3D)
                    .constant("BEZIER_END_VECTOR3D", ParticleBezierCurveNode::BEZIER_END_VECTOR3D);
            });

RT_REGISTER(ParticleFollowNode, "away3d.animators.nodes.ParticleFollowNode",
            [](rt::ClassBuilder<ParticleFollowNode>& b) {
                // Defaults: follow position and rotation, without smoothing.
                b.extends<ParticleNodeBase>()
                    .constructor<bool, bool, bool>("usesPosition, usesRotation, smooth",
                                                   rt::defaults(true, true, false))
                    .field<&ParticleFollowNode::usesPosition>("usesPosition")
                    .field<&ParticleFollowNode::usesRotation>("usesRotation")
                    .field<&ParticleFollowNode::smooth>("smooth");
            });

RT_REGISTER(ParticleColorNode, "away3d.animators.nodes.ParticleColorNode", [](rt::ClassBuilder<ParticleColorNode>& b) {
    b.extends<ParticleNodeBase>()
        .constructor<int, bool, bool, bool, bool, nme::ColorTransform*, nme::ColorTransform*, double, double>(
            "mode, usesMultiplier, usesOffset, usesCycle, usesPhase, startColor, endColor, cycleDuration, cyclePhase",
            rt::defaults(true, true, false, false, rt::Dynamic(), rt::Dynamic(), 1.0, 0.0))
        .field<&ParticleColorNode::usesMultiplier>("usesMultiplier")
        .field<&ParticleColorNode::usesOffset>("usesOffset")
        .field<&ParticleColorNode::usesCycle>("usesCycle")
        .field<&ParticleColorNode::usesPhase>("usesPhase")
        .field<&ParticleColorNode::cycleDuration>("cycleDuration")
        .field<&ParticleColorNode::cyclePhase>("cyclePhase")
        .constant("COLOR_START_COLORTRANSFORM", ParticleColorNode::COLOR_START_COLORTRANSFORM)
        .constant("COLOR_END_COLORTRANSFORM", ParticleColorNode::COLOR_END_COLORTRANSFORM);
});

RT_REGISTER(ParticleScaleNode, "away3d.animators.nodes.ParticleScaleNode", [](rt::ClassBuilder<ParticleScaleNode>& b) {
    b.extends<ParticleNodeBase>()
        .constructor<int, bool, bool, double, double, double, double>(
            "mode, usesCycle, usesPhase, minScale, maxScale, cycleDuration, cyclePhase",
            rt::defaults(1.0, 1.0, 1.0, 0.0))
        .field<&ParticleScaleNode::usesCycle>("usesCycle")
        .field<&ParticleScaleNode::usesPhase>("usesPhase")
        .field<&ParticleScaleNode::minScale>("minScale")
        .field<&ParticleScaleNode::maxScale>("maxScale")
        .field<&ParticleScaleNode::cycleDuration>("cycleDuration")
        .field<&ParticleScaleNode::cyclePhase>("cyclePhase")
        .constant("SCALE_VECTOR3D", ParticleScaleNode::SCALE_VECTOR3D);
});

RT_REGISTER(ParticleBillboardNode, "away3d.animators.nodes.ParticleBillboardNode",
            [](rt::ClassBuilder<ParticleBillboardNode>& b) {
                // A null axis builds the node with hasAxis false.
                b.extends<ParticleNodeBase>().constructor<const nme::Vector3D*>("billboardAxis");
            });

}  // namespace away3d
