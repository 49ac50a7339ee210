#pragma once
// Particle animation: a set of nodes, the properties each particle gets from the set's
// initParticleFunc (called once per particle with a ParticleProperties to fill in: startTime,
// duration and delay in seconds, and the nodes' per-particle values by key), and the animator
// that moves the particles of a mesh's particle geometry every frame.
#include <map>
#include <vector>

#include "kit3d/animators/AnimatorBase.hpp"
#include "kit3d/animators/nodes/ParticleNodes.hpp"
#include "kit3d/core/base/Geometry.hpp"
#include "runtime/core/Function.hpp"

namespace away3d {

class ParticleProperties : public rt::Object {
    RT_CLASS(ParticleProperties)
public:
    ParticleProperties() = default;
    int index = 0;
    int total = 0;
    double startTime = 0;
    double duration = 1000;
    double delay = 0;
    std::map<std::string, rt::Dynamic, std::less<>> values;  // node values by key
    rt::Dynamic value(std::string_view key) const;

    rt::Dynamic getField(const rt::String& name, bool property) const override;
    void setField(const rt::String& name, const rt::Dynamic& value, bool property) override;
    bool hasOpenFields() const override { return true; }
    bool hasField(const rt::String& name) const override;
};

// A geometry holding many particles: each one a range of vertices of one sub-geometry.
class ParticleGeometry : public Geometry {
    RT_CLASS(ParticleGeometry)
public:
    ParticleGeometry() = default;
    struct Particle {
        int subGeometry;
        int firstVertex;
        int numVertices;
        geom::Vec3 centre;  // where its vertices sit around
    };
    std::vector<Particle> particles;
    int get_numParticles() const { return int(particles.size()); }
};

class ParticleAnimationSet : public AnimationSetBase {
    RT_CLASS(ParticleAnimationSet)
public:
    ParticleAnimationSet(bool usesDuration = false, bool usesLooping = false, bool usesDelay = false);
    bool usesDuration, usesLooping, usesDelay;
    rt::Dynamic initParticleFunc;
    void addAnimation(ParticleNodeBase* node);
    bool hasAnimation(const rt::String& name) const;
    const std::vector<rt::Ref<ParticleNodeBase>>& nodes() const { return nodes_; }
    rt::Ref<rt::Array> get_particleNodes() const;

private:
    std::vector<rt::Ref<ParticleNodeBase>> nodes_;
};

class ParticleAnimator : public AnimatorBase {
    RT_CLASS(ParticleAnimator)
public:
    explicit ParticleAnimator(ParticleAnimationSet* animationSet);
    ~ParticleAnimator() override;
    rt::Ref<ParticleAnimationSet> get_animationSet() const { return set_; }
    // Calls initParticleFunc again for every particle at the next frame.
    void resetTime(int offset = 0);
    SubGeometry* animate(Mesh& mesh, SubGeometry& source, Camera3D& camera, std::vector<float>* colors) override;

private:
    void initialise(ParticleGeometry& geometry);
    rt::Ref<ParticleAnimationSet> set_;
    const ParticleGeometry* initialisedFor_ = nullptr;
    std::vector<rt::Ref<ParticleProperties>> props_;
    std::map<const SubGeometry*, rt::Ref<SubGeometry>> output_;
};

}  // namespace away3d
