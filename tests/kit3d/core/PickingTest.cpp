// Picking: the entity under a point of a view, from the picker directly and from the pointer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/app/InputInjection.hpp"
#include "kit/app/Lib.hpp"
#include "kit3d/containers/View3D.hpp"
#include "kit3d/core/pick/Picking.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/events/MouseEvent3D.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "kit3d/primitives/PrimitiveBase.hpp"

namespace away3d {
namespace {

// Checks that picking finds the nearest mouse-enabled entity under a point of a view. The helpers
// build radius-80 spheres, optionally with an exact collider, and views of a given size. The first
// test calls RaycastPicker directly at points found by projecting scene positions to the screen.
// It shows that disabled entities are passed over and that a bounds-only pick differs from an
// exact one near a sphere's edge. The second test runs a headless app and injects pointer events,
// then checks the 3D mouse events that reach the mesh under the pointer.
rt::Ref<Mesh> box(double x, double z, bool exact) {
    auto m = rt::make<Mesh>(rt::make<SphereGeometry>(80).get(), rt::make<ColorMaterial>().get());
    m->moveTo(x, 0, z);
    m->mouseEnabled = true;
    // Without this collider a pick goes by the entity's bounds alone, as the corner check in the
    // first test shows.
    if (exact) m->pickingCollider = rt::Dynamic(rt::make<PickingCollider>(true));
    return m;
}

rt::Ref<View3D> viewOf(int w, int h) {
    auto v = rt::make<View3D>();
    v->set_viewWidth(w);
    v->set_viewHeight(h);
    return v;
}

TEST(Picking, TheNearestMouseEnabledEntityUnderThePoint) {
    auto view = viewOf(256, 192);
    // `behind` lies along the same line of sight as `left`, farther from the camera, so hitting
    // `left` shows that the nearest entity wins. `off` sits at the origin, under the view's
    // centre.
    auto left = box(-200, 0, true), right = box(200, 0, true), behind = box(-200, 500, true), off = box(0, 0, true);
    off->mouseEnabled = false;
    for (auto& m : {left, right, behind, off}) view->get_scene()->addChild(m.get());
    // project turns the scene point into view coordinates, so the picker is aimed at the centre of
    // `left`.
    auto leftAt = view->project(rt::make<nme::Vector3D>(-200, 0, 0).get());
    auto picker = rt::make<RaycastPicker>(true);
    auto hit = picker->getViewCollision(leftAt->x, leftAt->y, view.get());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->entity.get(), left.get());
    // Where the ray met it: on the sphere's near side, facing the camera.
    EXPECT_LT(hit->localPosition.z, -60);
    // The disabled one in the middle is passed over; nothing is behind it.
    EXPECT_FALSE(picker->getViewCollision(128, 96, view.get()));
    // A point beside a sphere but inside its bounds' corner misses with the exact collider only.
    const double cornerX = leftAt->x + 11, cornerY = leftAt->y - 11;
    // With its collider removed, `left` is tested by its bounds, so the corner point just off the
    // sphere still counts as a hit.
    left->pickingCollider = rt::Dynamic();
    EXPECT_TRUE(picker->getViewCollision(cornerX, cornerY, view.get()));
    left->pickingCollider = rt::Dynamic(rt::make<PickingCollider>(true));
    auto corner = picker->getViewCollision(cornerX, cornerY, view.get());
    // With the exact collider back, the corner either hits nothing or hits some other entity, but
    // not `left`.
    EXPECT_TRUE(!corner || corner->entity.get() != left.get());
    view->dispose();
}

TEST(Picking, InjectedPointerReachesTheMeshUnderIt) {
    setenv("KESTRIN_HEADLESS", "1", 1);
    setenv("KESTRIN_VIRTUAL_CLOCK", "1", 1);
    setenv("KESTRIN_FRAMES", "8", 1);
    setenv("KESTRIN_SNAPSHOT", "", 1);
    // Lib::create is expected to return 0 below, so the test can go on to check the log.
    nme::Lib::setExitAtEnd(false);
    std::string log;
    // These are declared outside the callback so they outlive it and can be disposed of after the
    // run.
    rt::Ref<View3D> view;
    rt::Ref<Mesh> left, right;
    auto onLoaded = rt::makeFunction(0, [&](rt::Args) {
        view = viewOf(64, 48);
        left = box(-200, 0, true), right = box(200, 0, true);
        view->get_scene()->addChild(left.get());
        view->get_scene()->addChild(right.get());
        nme::Lib::get_current()->addChild(view.get());
        // name is copied into each listener by value because the pairs are temporaries that end
        // with the loop.
        for (auto& [mesh, name] : {std::pair{left, "left"}, std::pair{right, "right"}})
            for (const char* type : {MouseEvent3D::MOUSE_OVER, MouseEvent3D::MOUSE_DOWN, MouseEvent3D::CLICK})
                mesh->addEventListener(rt::String(type),
                                       rt::Dynamic(rt::makeFunction(1, [&log, n = std::string(name)](rt::Args a) {
                                           auto* e = rt::arg(a, 0).as<MouseEvent3D>();
                                           log += n + ":" + e->type.str() + " ";
                                           return rt::Dynamic();
                                       })));
        // The view is re-rendered each frame while the app runs.
        view->addEventListener(rt::String("enterFrame"), rt::Dynamic(rt::makeFunction(1, [&](rt::Args) {
                                   view->render();
                                   return rt::Dynamic();
                               })));
        view->render();
        // The pointer is aimed at the projected centre of the right sphere. The conversion to int
        // truncates any fraction.
        auto at = view->project(rt::make<nme::Vector3D>(200, 0, 0).get());
        const int x = int(at->x), y = int(at->y);
        // A move, then a press and a release at the same point, should give over, down and click
        // in that order.
        nme::inject::mouseMove(x, y);
        nme::inject::mouseButton(0, true, x, y);
        nme::inject::mouseButton(0, false, x, y);
        return rt::Dynamic();
    });
    EXPECT_EQ(nme::Lib::create(rt::Dynamic(onLoaded), 64, 48, 50, 0xffffff, nme::Lib::RESIZABLE, rt::String("pick"),
                               rt::Dynamic(), rt::Dynamic()),
              0);
    // Only the right sphere hears anything, and the left sphere's listeners stay silent.
    EXPECT_EQ(log, "right:mouseOver3d right:mouseDown3d right:click3d ");
    // The view is set only if onLoaded ran, hence the check.
    if (view) view->dispose();
}

}  // namespace
}  // namespace away3d
