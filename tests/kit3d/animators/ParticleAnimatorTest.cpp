// Particles: each one's properties from the set's function, moved and hidden by time.
#include <gtest/gtest.h>

#include "kit3d/animators/ParticleAnimationSet.hpp"
#include "kit3d/cameras/Camera3D.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "kit3d/primitives/PrimitiveBase.hpp"
#include "kit3d/tools/helpers/ParticleGeometryHelper.hpp"

namespace away3d {
namespace {

struct Particles {
    rt::Ref<Mesh> mesh;
    rt::Ref<ParticleAnimator> animator;
    rt::Ref<Camera3D> camera = rt::make<Camera3D>();
    std::vector<float> colors;

    explicit Particles(ParticleAnimationSet* set, int count) {
        auto quad = rt::make<PlaneGeometry>(10, 10, 1, 1, false);
        auto list = rt::make<rt::Array>();
        for (int i = 0; i < count; ++i) list->push(rt::Dynamic(quad));
        mesh = rt::make<Mesh>(ParticleGeometryHelper::generateGeometry(list, nullptr).get());
        animator = rt::make<ParticleAnimator>(set);
        mesh->animator = rt::Dynamic(animator);
    }
    // The first vertex of particle `i` at `ms` milliseconds.
    geom::Vec3 corner(int i, int ms) {
        animator->update(ms);
        SubGeometry& source = *mesh->get_geometry()->subGeometries()[0];
        SubGeometry* out = animator->animate(*mesh, source, *camera, &colors);
        const size_t k = size_t(i) * 4 * 3;
        return {out->positions[k], out->positions[k + 1], out->positions[k + 2], 0};
    }
};

TEST(ParticleAnimator, PropertiesFromTheSetsFunctionDriveEachParticle) {
    auto set = rt::make<ParticleAnimationSet>(true, false, true);
    set->addAnimation(rt::make<ParticleVelocityNode>(ParticlePropertiesMode::LOCAL_STATIC, nullptr).get());
    set->addAnimation(
        rt::make<ParticlePositionNode>(ParticlePropertiesMode::GLOBAL, rt::make<nme::Vector3D>(0, 1000, 0).get())
            .get());
    int calls = 0;
    set->initParticleFunc = rt::Dynamic(rt::makeFunction(1, [&calls](rt::Args a) {
        auto* p = rt::arg(a, 0).as<ParticleProperties>();
        ++calls;
        p->startTime = p->index;  // particle i starts at i seconds
        p->duration = 2;
        p->delay = 0.5;
        p->setField(rt::String(ParticleVelocityNode::VELOCITY_VECTOR3D),
                    rt::Dynamic(rt::make<nme::Vector3D>(100, 0, 0)), true);
        return rt::Dynamic();
    }));
    Particles ps(set.get(), 3);
    const geom::Vec3 start = ps.corner(0, 500);  // particle 0 just begun (after its delay)
    EXPECT_NEAR(std::abs(start.y - 1000), 5, 1e-3);  // the global position node lifts it
    EXPECT_NEAR(ps.corner(0, 1500).x - start.x, 100, 1e-3);  // one second at 100 per second
    // Particle 1 has not started at 1.2 s: it has no size yet.
    const geom::Vec3 a = ps.corner(1, 1200);
    SubGeometry* out =
        ps.animator->animate(*ps.mesh, *ps.mesh->get_geometry()->subGeometries()[0], *ps.camera, &ps.colors);
    EXPECT_FLOAT_EQ(out->positions[4 * 3 + 3], float(a.x));  // its second corner sits on its first
    // Past its duration (and not looping) particle 0 is gone too.
    const geom::Vec3 gone = ps.corner(0, 3000);
    out = ps.animator->animate(*ps.mesh, *ps.mesh->get_geometry()->subGeometries()[0], *ps.camera, &ps.colors);
    EXPECT_FLOAT_EQ(out->positions[3], float(gone.x));
    EXPECT_EQ(calls, 3);  // once per particle, not per frame
}

TEST(ParticleAnimator, ColourAndScaleNodesOverTheParticlesLife) {
    auto set = rt::make<ParticleAnimationSet>(true, true, false);
    auto red = rt::make<nme::ColorTransform>();
    red->greenMultiplier = red->blueMultiplier = 0;
    auto blue = rt::make<nme::ColorTransform>();
    blue->redMultiplier = blue->greenMultiplier = 0;
    set->addAnimation(
        rt::make<ParticleColorNode>(ParticlePropertiesMode::GLOBAL, true, false, false, false, red.get(), blue.get())
            .get());
    set->addAnimation(rt::make<ParticleScaleNode>(ParticlePropertiesMode::GLOBAL, false, false, 1, 3).get());
    set->initParticleFunc = rt::Dynamic(rt::makeFunction(1, [](rt::Args a) {
        rt::arg(a, 0).as<ParticleProperties>()->duration = 1;
        return rt::Dynamic();
    }));
    Particles ps(set.get(), 1);
    ps.corner(0, 0);
    ASSERT_EQ(ps.colors.size(), 16u);
    EXPECT_FLOAT_EQ(ps.colors[0], 1.f);
    EXPECT_FLOAT_EQ(ps.colors[2], 0.f);
    const geom::Vec3 half = ps.corner(0, 500);
    EXPECT_FLOAT_EQ(ps.colors[0], 0.5f);
    EXPECT_FLOAT_EQ(ps.colors[2], 0.5f);
    EXPECT_NEAR(std::abs(half.x), 5 * 2, 1e-4);  // half way from scale 1 to 3
    ps.corner(0, 1250);  // looping: a quarter into the second round
    EXPECT_FLOAT_EQ(ps.colors[0], 0.75f);
}

}  // namespace
}  // namespace away3d
