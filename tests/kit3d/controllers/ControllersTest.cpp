// Camera controllers: smoothing towards the angles set, limits, and walking.
#include <gtest/gtest.h>

#include <cmath>

#include "kit3d/cameras/Camera3D.hpp"
#include "kit3d/controllers/Controllers.hpp"

namespace away3d {
namespace {

// Checks two camera controllers. A HoverController clamps its target angles to its limits and
// eases its current angles towards them a fraction per update, keeping the camera orbiting at its
// distance and facing its focus. A FirstPersonController wraps its pan, turns the camera to it at
// once, moves along the pan for walks and strafes, and clamps its tilt.
TEST(Controllers, HoverStepsTowardsItsAnglesWithinItsLimits) {
    auto camera = rt::make<Camera3D>();
    auto focus = rt::make<ObjectContainer3D>();
    focus->moveTo(0, 50, 0);
    auto hover = rt::make<HoverController>(camera.get(), focus.get(), 0, 0, 400, -10, 60, rt::Dynamic(-45),
                                           rt::Dynamic(45), rt::Dynamic(3), rt::Dynamic(1), rt::Dynamic(false));
    // At pan 0 and tilt 0 the camera sits straight behind the focus at distance 400 (z = -400) and
    // level with it (y = 50).
    EXPECT_NEAR(camera->get_z(), -400, 1e-9);
    EXPECT_NEAR(camera->get_y(), 50, 1e-9);
    hover->autoUpdate = false;
    // The clamp happens in the setter: panAngle holds 45 before any update runs.
    hover->setPanAngle(90);  // beyond the limit: 45
    EXPECT_DOUBLE_EQ(hover->panAngle, 45);
    hover->update(true);
    // One update covers a quarter of the gap, from 0 to 45 / 4 = 11.25.
    EXPECT_NEAR(hover->currentPanAngle, 45.0 / 4, 1e-9);  // one step of four
    // The check after this uses exact equality, so the easing has to land on 45 rather than keep
    // approaching it.
    for (int i = 0; i < 60; ++i) hover->update(true);
    EXPECT_DOUBLE_EQ(hover->currentPanAngle, 45);
    // At pan 45 the camera's x is 400 · sin(π/4) ≈ 282.84.
    EXPECT_NEAR(camera->get_x(), 400 * std::sin(3.14159265358979323846 / 4), 1e-6);
    // It keeps looking at its focus.
    const geom::Vec3 forward = normalized(camera->localTransform().transformDelta({0, 0, 1, 0}));
    const geom::Vec3 toFocus = normalized(geom::Vec3{0, 50, 0, 0}.minus(camera->scenePosition()));
    EXPECT_NEAR(forward.dot(toFocus), 1, 1e-9);
    // -80 is below the lower tilt limit, so it is stored as -10.
    hover->setTiltAngle(-80);
    EXPECT_DOUBLE_EQ(hover->tiltAngle, -10);
}

TEST(Controllers, FirstPersonTurnsTheTargetAndWalksAlongItsPan) {
    auto camera = rt::make<Camera3D>();
    camera->moveTo(0, 0, 0);
    auto fp = rt::make<FirstPersonController>(camera.get(), 0, 0, -90, 90, 0, true);
    fp->setPanAngle(450);  // wraps to 90
    EXPECT_DOUBLE_EQ(fp->panAngle, 90);
    EXPECT_DOUBLE_EQ(camera->get_rotationY(), 90);
    fp->incrementWalk(100);
    EXPECT_NEAR(camera->get_x(), 100, 1e-9);
    EXPECT_NEAR(camera->get_z(), 0, 1e-9);
    fp->incrementStrafe(50);
    EXPECT_NEAR(camera->get_z(), -50, 1e-9);
    fp->setTiltAngle(120);
    EXPECT_DOUBLE_EQ(fp->tiltAngle, 90);
}

}  // namespace
}  // namespace away3d
