// The scene graph: transforms composed through parents, turning to look at a point, scenes.
#include <gtest/gtest.h>

#include "kit3d/containers/Scene3D.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/events/Object3DEvent.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "kit3d/primitives/PrimitiveBase.hpp"
#include "runtime/core/Error.hpp"

namespace away3d {
namespace {

// The point is given w = 1 before the transform, so the scene transform's translation applies; the
// fourth component passed in is ignored.
geom::Vec3 sceneOf(ObjectContainer3D& o, geom::Vec3 local) {
    return o.sceneTransform().transform({local.x, local.y, local.z, 1});
}

TEST(SceneGraph, ChildrenFollowTheirParents) {
    auto scene = rt::make<Scene3D>();
    auto parent = rt::make<ObjectContainer3D>(), child = rt::make<ObjectContainer3D>();
    parent->moveTo(100, 0, 0);
    parent->set_rotationY(90);
    child->set_z(10);
    parent->addChild(child.get());
    scene->addChild(parent.get());
    EXPECT_EQ(child->sceneNode(), scene.get());
    geom::Vec3 p = child->scenePosition();
    // The child's local (0, 0, 10) turned 90 degrees about y becomes (10, 0, 0), and the parent's
    // offset of 100 then gives x = 110.
    EXPECT_NEAR(p.x, 110, 1e-9);  // +z of a parent turned 90 degrees about y is +x
    EXPECT_NEAR(p.z, 0, 1e-9);
    parent->set_x(0);  // moving the parent moves the child
    EXPECT_NEAR(child->scenePosition().x, 10, 1e-9);
    // The parent's z scale doubles the child's offset of 10 to 20 before the turn carries it onto
    // x, so the child's origin lands at x = 20.
    parent->set_scaleX(2), parent->set_scaleZ(2);
    EXPECT_NEAR(sceneOf(*child, {0, 0, 0, 1}).x, 20, 1e-9);

    scene->removeChild(parent.get());
    // Leaving the scene clears sceneNode on descendants too, not only on the removed object.
    EXPECT_EQ(child->sceneNode(), nullptr);
    // Either misuse throws rt::Thrown: making a node a child of its own descendant, or removing an
    // object that is not a child.
    EXPECT_THROW(child->addChild(parent.get()), rt::Thrown);  // a parent inside its own child
    EXPECT_THROW(parent->removeChild(rt::make<ObjectContainer3D>().get()), rt::Thrown);
    // A child moved to another parent leaves the first.
    auto other = rt::make<ObjectContainer3D>();
    // addChild takes the child away from its old parent.
    other->addChild(child.get());
    EXPECT_EQ(parent->get_numChildren(), 0);
    EXPECT_EQ(child->parentNode(), other.get());
}

TEST(SceneGraph, LookAtTurnsTheForwardAxisToThePoint) {
    auto o = rt::make<Object3D>();
    o->moveTo(0, 0, -500);
    // The second target lies straight below the object, (0, -400, 0) away, which is parallel to
    // the up vector; the third lies 400 units behind it on z.
    for (geom::Vec3 target :
         {geom::Vec3{300, 200, 100, 0}, geom::Vec3{0, -400, -500, 0}, geom::Vec3{-50, 0, -900, 0}}) {
        o->lookAtPoint(target, {0, 1, 0, 0});
        const geom::Vec3 f = normalized(o->localTransform().transformDelta({0, 0, 1, 0}));
        const geom::Vec3 want = normalized(target.minus({0, 0, -500, 0}));
        // A dot product of 1 between unit vectors means the forward axis points straight at the
        // target.
        EXPECT_NEAR(f.dot(want), 1, 1e-9);
        // The transform read back as position and angles gives the same matrix.
        auto copy = rt::make<Object3D>();
        // Splitting the matrix into position and angles and rebuilding it must give back all 16
        // entries to within 1e-9.
        copy->setLocalTransform(o->localTransform());
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(copy->localTransform().m[i], o->localTransform().m[i], 1e-9);
    }
}

TEST(SceneGraph, ChangesAreAnnouncedToListeners) {
    auto o = rt::make<ObjectContainer3D>();
    std::string log;
    for (const char* type :
         {Object3DEvent::POSITION_CHANGED, Object3DEvent::ROTATION_CHANGED, Object3DEvent::SCENE_CHANGED})
        o->addEventListener(rt::String(type), rt::Dynamic(rt::makeFunction(1, [&log](rt::Args a) {
                                log += rt::arg(a, 0).as<nme::Event>()->type.str() + " ";
                                return rt::Dynamic();
                            })));
    o->set_x(5);
    // Setting x to the value it already has sends no event, so the log holds one positionChanged.
    o->set_x(5);  // unchanged: no event
    o->pitch(10);
    auto scene = rt::make<Scene3D>();
    scene->addChild(o.get());
    // The log records events in the order they were sent: move, then turn, then joining a scene.
    EXPECT_EQ(log, "positionChanged rotationChanged sceneChanged ");
}

TEST(SceneGraph, MeshBoundsFollowItsGeometry) {
    auto mesh = rt::make<Mesh>(rt::make<CubeGeometry>(100, 40, 60).get());
    auto b = mesh->get_bounds();
    // The cube is centred on its origin, so each bound is half its size: 100 / 2 = 50, 40 / 2 = 20
    // below, 60 / 2 = 30.
    EXPECT_DOUBLE_EQ(b->maximum().x, 50);
    EXPECT_DOUBLE_EQ(b->minimum().y, -20);
    EXPECT_DOUBLE_EQ(b->maximum().z, 30);
    EXPECT_EQ(mesh->subMeshes().size(), 1u);
    // Twelve triangles fit two per face for the cube's six faces.
    EXPECT_EQ(mesh->subMeshes()[0]->subGeometry->get_numTriangles(), 12);
    EXPECT_EQ(mesh->get_material(), nullptr);
}

}  // namespace
}  // namespace away3d
