/*
 * Declares the per-particle state that nodes write into, the mode constants, and each node type
 * with its constructor value and the property key it reads per particle. The animator makes a
 * fresh ParticleState for each particle, sets t and progress, then hands it to every node in turn.
 * The nodes add to the offset, multiply scale and colour, or set the billboard flags.
 */
#pragma once
// The behaviours a particle animation set is made of. Each node adds to a particle's state at
// time t (seconds since the particle started): GLOBAL nodes use the value they were made with,
// LOCAL ones the value each particle's properties give under the node's key.
#include "kit/geom/ColorTransform.hpp"
#include "kit/geom/Vector3D.hpp"
#include "kit3d/library/assets/NamedAssetBase.hpp"

namespace away3d {

namespace geom = nme::geom;
class ParticleProperties;

// What the nodes compute for one particle at one moment.
struct ParticleState {
    double t = 0;  // seconds since the particle started
    // Because progress stays 0 when the set does not use duration, progress-driven nodes then sit
    // at their start value.
    double progress = 0;  // 0..1 over its duration (0 without one)
    // Displacement from the particle's centre. It starts at zero, and the position, velocity and
    // Bezier nodes add to it.
    geom::Vec3 offset;
    // Multiplies each vertex's distance from the centre. The animator uses 0 in its place while a
    // particle is hidden.
    double scale = 1;
    // The combined colour transform. The animator outputs colours only if some particle's
    // transform is not the identity.
    geom::ColorXform color;
    bool billboard = false;
    geom::Vec3 billboardAxis;
    bool hasAxis = false;
};

class ParticlePropertiesMode : public rt::Object {
    RT_CLASS(ParticlePropertiesMode)
public:
    // Only GLOBAL is tested by the nodes; both LOCAL modes read per-particle values.
    static constexpr int GLOBAL = 0, LOCAL_STATIC = 1, LOCAL_DYNAMIC = 2;
};

class ParticleNodeBase : public NamedAssetBase {
    RT_CLASS(ParticleNodeBase)
public:
    explicit ParticleNodeBase(int mode = 0) : mode(mode) {}
    int mode;
    // The base apply leaves the state unchanged.
    virtual void apply(const ParticleProperties& props, ParticleState& state) const {}
    rt::String get_assetType() const override;

protected:
    // Returns global in GLOBAL mode or when the particle has no Vector3D under key, otherwise the
    // particle's vector.
    geom::Vec3 vectorOf(const ParticleProperties& props, const char* key, const geom::Vec3& global) const;
};

class ParticlePositionNode : public ParticleNodeBase {
    RT_CLASS(ParticlePositionNode)
public:
    // The key under which a particle's properties may hold its own position Vector3D.
    static constexpr const char* POSITION_VECTOR3D = "PositionVector3D";
    ParticlePositionNode(int mode, const nme::Vector3D* position);
    geom::Vec3 position;
    void apply(const ParticleProperties& props, ParticleState& state) const override;
};

class ParticleVelocityNode : public ParticleNodeBase {
    RT_CLASS(ParticleVelocityNode)
public:
    static constexpr const char* VELOCITY_VECTOR3D = "VelocityVector3D";
    ParticleVelocityNode(int mode, const nme::Vector3D* velocity);
    geom::Vec3 velocity;
    void apply(const ParticleProperties& props, ParticleState& state) const override;
};

class ParticleBezierCurveNode : public ParticleNodeBase {
    RT_CLASS(ParticleBezierCurveNode)
public:
    static constexpr const char* BEZIER_CONTROL_VECTOR3D = "BezierControlVector3D";
    static constexpr const char* BEZIER_END_VECTOR3D = "BezierEndVector3D";
    ParticleBezierCurveNode(int mode, const nme::Vector3D* controlPoint, const nme::Vector3D* endPoint);
    // Both are offsets from the particle's centre, where the curve starts.
    geom::Vec3 controlPoint, endPoint;
    void apply(const ParticleProperties& props, ParticleState& state) const override;
};

class ParticleFollowNode : public ParticleNodeBase {
    RT_CLASS(ParticleFollowNode)
public:
    ParticleFollowNode(bool usesPosition = true, bool usesRotation = true, bool smooth = false);
    bool usesPosition, usesRotation, smooth;
};

class ParticleColorNode : public ParticleNodeBase {
    RT_CLASS(ParticleColorNode)
public:
    static constexpr const char* COLOR_START_COLORTRANSFORM = "ColorStartColorTransform";
    static constexpr const char* COLOR_END_COLORTRANSFORM = "ColorEndColorTransform";
    ParticleColorNode(int mode, bool usesMultiplier = true, bool usesOffset = true, bool usesCycle = false,
                      bool usesPhase = false, nme::ColorTransform* startColor = nullptr,
                      nme::ColorTransform* endColor = nullptr, double cycleDuration = 1, double cyclePhase = 0);
    bool usesMultiplier, usesOffset, usesCycle, usesPhase;
    geom::ColorXform startColor, endColor;
    // cycleDuration is in seconds, matching t, and cyclePhase is in degrees.
    double cycleDuration, cyclePhase;
    void apply(const ParticleProperties& props, ParticleState& state) const override;
};

class ParticleScaleNode : public ParticleNodeBase {
    RT_CLASS(ParticleScaleNode)
public:
    static constexpr const char* SCALE_VECTOR3D = "ScaleVector3D";
    ParticleScaleNode(int mode, bool usesCycle, bool usesPhase, double minScale = 1, double maxScale = 1,
                      double cycleDuration = 1, double cyclePhase = 0);
    bool usesCycle, usesPhase;
    // minScale and maxScale are the ends blended by progress or by the cycle. A per-particle value
    // replaces them with its x and y.
    double minScale, maxScale, cycleDuration, cyclePhase;
    void apply(const ParticleProperties& props, ParticleState& state) const override;
};

class ParticleBillboardNode : public ParticleNodeBase {
    RT_CLASS(ParticleBillboardNode)
public:
    explicit ParticleBillboardNode(const nme::Vector3D* billboardAxis = nullptr);
    geom::Vec3 axis;
    bool hasAxis;
    void apply(const ParticleProperties& props, ParticleState& state) const override;
};

}  // namespace away3d
