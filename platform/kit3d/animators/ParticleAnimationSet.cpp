/*
 * Runs a particle set on a mesh each frame. ParticleProperties keeps any name it does not declare
 * in an open map, which nodes read back by key. The animator builds one properties object per
 * particle of the mesh's ParticleGeometry and calls the set's initParticleFunc on each. It
 * rebuilds them when the geometry or the particle count changes, or after resetTime. animate then
 * works out each particle's time, lets every node of the set add to a fresh ParticleState, and
 * writes the moved vertices and per-vertex colours into an output sub-geometry cached per source.
 */
#include "kit3d/animators/ParticleAnimationSet.hpp"

#include <cmath>

#include "kit3d/cameras/Camera3D.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

rt::Dynamic ParticleProperties::value(std::string_view key) const {
    auto it = values.find(key);
    // A missing key yields an empty Dynamic, so a node's lookup finds nothing and it keeps its own
    // value.
    return it == values.end() ? rt::Dynamic() : it->second;
}

rt::Dynamic ParticleProperties::getField(const rt::String& name, bool property) const {
    // Declared members such as startTime take the normal reflected path. Any other name is stored
    // in or read from the values map, so a script can set node keys such as VelocityVector3D on a
    // particle.
    if (getClass()->findMember(name.view())) return rt::Object::getField(name, property);
    return value(name.view());
}

void ParticleProperties::setField(const rt::String& name, const rt::Dynamic& v, bool property) {
    if (getClass()->findMember(name.view())) return rt::Object::setField(name, v, property);
    values[name.str()] = v;
}

bool ParticleProperties::hasField(const rt::String& name) const {
    return getClass()->findMember(name.view()) || values.count(name.view()) > 0;
}

ParticleAnimationSet::ParticleAnimationSet(bool d, bool l, bool de) : usesDuration(d), usesLooping(l), usesDelay(de) {}

void ParticleAnimationSet::addAnimation(ParticleNodeBase* node) {
    // Null nodes are dropped. A node added twice is kept twice and applies twice each frame.
    if (node) nodes_.emplace_back(node);
}

bool ParticleAnimationSet::hasAnimation(const rt::String& name) const {
    // Compares the name against each node's asset name and stops at the first match.
    for (const auto& n : nodes_)
        if (n->get_name() == name.view()) return true;
    return false;
}

rt::Ref<rt::Array> ParticleAnimationSet::get_particleNodes() const {
    auto a = rt::make<rt::Array>();
    for (const auto& n : nodes_) a->push(rt::Dynamic(n));
    return a;
}

// Particle animators play from construction without dispatching START, so frame time advances them
// at once.
ParticleAnimator::ParticleAnimator(ParticleAnimationSet* set) : set_(set) { playing_ = true; }
ParticleAnimator::~ParticleAnimator() = default;

void ParticleAnimator::resetTime(int offset) {
    time_ = offset;
    // Clearing the remembered geometry makes the next animate rebuild every particle's properties
    // and call initParticleFunc again.
    initialisedFor_ = nullptr;
}

void ParticleAnimator::initialise(ParticleGeometry& geometry) {
    props_.clear();
    const int total = geometry.get_numParticles();
    // Without a set, or without a callable initParticleFunc, each particle keeps the
    // ParticleProperties defaults.
    auto* init = set_ ? set_->initParticleFunc.as<rt::Function>() : nullptr;
    for (int i = 0; i < total; ++i) {
        auto p = rt::make<ParticleProperties>();
        // index and total are set before the callback runs, so it can spread particles out, for
        // example startTime = index / total * 5.
        p->index = i, p->total = total;
        if (init) (*init)(rt::Dynamic(p));
        props_.push_back(p);
    }
    initialisedFor_ = &geometry;
}

SubGeometry* ParticleAnimator::animate(Mesh& mesh, SubGeometry& source, Camera3D& camera, std::vector<float>* colors) {
    auto* geometry = dynamic_cast<ParticleGeometry*>(mesh.get_geometry().get());
    if (!geometry || !set_) return nullptr;
    // Rebuilding when a different geometry arrives, or when particles were added or removed, keeps
    // props_[i] lined up with particles[i].
    if (initialisedFor_ != geometry || props_.size() != geometry->particles.size()) initialise(*geometry);
    int subIndex = -1;
    const auto& subs = geometry->subGeometries();
    // Finds which sub-geometry of the mesh this call is for, because particles store that index. A
    // source that is not part of the geometry returns null and is drawn as it is.
    for (size_t i = 0; i < subs.size(); ++i)
        if (subs[i].get() == &source) subIndex = int(i);
    if (subIndex < 0) return nullptr;

    // One output buffer per source is created on first use and reused across frames. Indices are
    // copied when it is created and again only if the source's index count changes.
    rt::Ref<SubGeometry>& out = output_[&source];
    if (!out) {
        out = rt::make<SubGeometry>();
        out->indices = source.indices;
    }
    out->positions.resize(source.positions.size());
    out->normals = source.normals;
    out->uvs = source.uvs;
    if (out->indices.size() != source.indices.size()) out->indices = source.indices;
    // Colours start as opaque white, four floats per vertex against three floats of position.
    colors->assign(source.positions.size() / 3 * 4, 1.f);
    bool coloured = false;

    // Billboards turn their vertices with the camera, undoing the mesh's own turn.
    geom::Mat4 facing = camera.sceneTransform().times(geom::Mat4());
    // Translations are zeroed in both matrices so that the billboard matrix only turns a vertex's
    // offset from the centre and never moves the particle.
    facing.m[12] = facing.m[13] = facing.m[14] = 0;
    geom::Mat4 meshInverse = mesh.inverseSceneTransform();
    meshInverse.m[12] = meshInverse.m[13] = meshInverse.m[14] = 0;
    // The camera's turn in world terms is brought back into mesh space, which cancels the mesh's
    // own rotation.
    const geom::Mat4 billboard = meshInverse.times(facing);

    const double seconds = time_ / 1000.0;
    for (size_t i = 0; i < geometry->particles.size(); ++i) {
        const ParticleGeometry::Particle& particle = geometry->particles[i];
        if (particle.subGeometry != subIndex) continue;
        const ParticleProperties& props = *props_[i];
        ParticleState state;
        // Particle time in seconds: with time_ 2500, startTime 1 and delay 0.5, t is 1.0. The
        // delay is only subtracted when the set uses it.
        state.t = seconds - props.startTime - (set_->usesDelay ? props.delay : 0);
        // A particle that has not started yet is hidden by scaling it to zero, not skipped, so its
        // vertices are still written.
        bool visible = state.t >= 0;
        const double duration = props.duration > 0 ? props.duration : 0;
        if (set_->usesDuration && duration > 0) {
            // Looping wraps t into [0, duration): with duration 2 and t 5.5, t becomes 1.5 and
            // progress 0.75. Without looping, a finished particle is hidden and its progress is
            // clamped at 1.
            if (set_->usesLooping) state.t = std::fmod(std::max(state.t, 0.0), duration);
            else if (state.t > duration) visible = false;
            state.progress = std::clamp(state.t / duration, 0.0, 1.0);
        }
        // Nodes run in the order they were added, and each adds to the same state.
        for (const auto& node : set_->nodes()) node->apply(props, state);
        // Colours are output only if at least one particle's colour transform differs from the
        // identity.
        if (!state.color.isIdentity()) coloured = true;
        for (int v = particle.firstVertex; v < particle.firstVertex + particle.numVertices; ++v) {
            const size_t k = size_t(v) * 3;
            // The vertex's offset from the particle centre. The new position is the centre plus
            // the nodes' offset plus this local offset, scaled and optionally turned.
            geom::Vec3 local{source.positions[k] - particle.centre.x, source.positions[k + 1] - particle.centre.y,
                             source.positions[k + 2] - particle.centre.z, 0};
            if (state.billboard) local = billboard.transformDelta(local);
            const double s = visible ? state.scale : 0;
            out->positions[k] = float(particle.centre.x + state.offset.x + local.x * s);
            out->positions[k + 1] = float(particle.centre.y + state.offset.y + local.y * s);
            out->positions[k + 2] = float(particle.centre.z + state.offset.z + local.z * s);
            float* c = colors->data() + size_t(v) * 4;
            // Offsets on a 0 to 255 scale are folded into a 0 to 1 value: multiplier 0.5 plus
            // offset 51 gives 0.7.
            c[0] = float(std::clamp(state.color.redMultiplier + state.color.redOffset / 255, 0.0, 1.0));
            c[1] = float(std::clamp(state.color.greenMultiplier + state.color.greenOffset / 255, 0.0, 1.0));
            c[2] = float(std::clamp(state.color.blueMultiplier + state.color.blueOffset / 255, 0.0, 1.0));
            c[3] = float(std::clamp(state.color.alphaMultiplier + state.color.alphaOffset / 255, 0.0, 1.0));
        }
    }
    // An emptied colours vector tells the caller that this frame has no per-vertex colours.
    if (!coloured) colors->clear();
    out->changed();
    return out.get();
}

RT_REGISTER(ParticleProperties, "away3d.animators.data.ParticleProperties",
            [](rt::ClassBuilder<ParticleProperties>& b) {
                b.constructor<>()
                    .field<&ParticleProperties::index>("index")
                    .field<&ParticleProperties::total>("total")
                    .field<&ParticleProperties::startTime>("startTime")
                    .field<&ParticleProperties::duration>("duration")
                    .field<&ParticleProperties::delay>("delay");
            });

RT_REGISTER(ParticleGeometry, "away3d.core.base.ParticleGeometry", [](rt::ClassBuilder<ParticleGeometry>& b) {
    b.extends<Geometry>().property<&ParticleGeometry::get_numParticles>("numParticles");
});

RT_REGISTER(ParticleAnimationSet, "away3d.animators.ParticleAnimationSet",
            [](rt::ClassBuilder<ParticleAnimationSet>& b) {
                b.extends<AnimationSetBase>()
                    .constructor<bool, bool, bool>("usesDuration, usesLooping, usesDelay",
                                                   rt::defaults(false, false, false))
                    .field<&ParticleAnimationSet::usesDuration>("usesDuration", false)
                    .field<&ParticleAnimationSet::usesLooping>("usesLooping", false)
                    .field<&ParticleAnimationSet::usesDelay>("usesDelay", false)
                    .field<&ParticleAnimationSet::initParticleFunc>("initParticleFunc")
                    .method<&ParticleAnimationSet::addAnimation>("addAnimation(node)")
                    .method<&ParticleAnimationSet::hasAnimation>("hasAnimation(name)")
                    .property<&ParticleAnimationSet::get_particleNodes>("particleNodes");
            });

RT_REGISTER(ParticleAnimator, "away3d.animators.ParticleAnimator", [](rt::ClassBuilder<ParticleAnimator>& b) {
    b.extends<AnimatorBase>()
        .constructor<ParticleAnimationSet*>("animationSet")
        .property<&ParticleAnimator::get_animationSet>("animationSet")
        .method<&ParticleAnimator::resetTime>("resetTime(offset)", rt::defaults(0));
});

}  // namespace away3d
