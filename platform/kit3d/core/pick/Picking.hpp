#pragma once
// Picking: which entity a ray meets first. The ray is tested against each mouse-enabled
// entity's bounds, then, where the entity has a picking collider, against its triangles.
#include "kit3d/entities/Entity.hpp"

namespace away3d {

class Mesh;
class Scene3D;
class View3D;

class PickingCollisionVO : public rt::Object {
    RT_CLASS(PickingCollisionVO)
public:
    explicit PickingCollisionVO(Entity* entity = nullptr) : entity(entity) {}
    rt::Ref<Entity> entity;
    geom::Vec3 localPosition, localNormal, localRayPosition, localRayDirection;
    double u = 0, v = 0;
    int index = 0, subGeometryIndex = 0;
    double rayEntryDistance = 0;
    bool rayOriginIsInsideBounds = false;
    rt::Ref<nme::Vector3D> get_localPosition() const { return rt::make<nme::Vector3D>(localPosition); }
    rt::Ref<nme::Vector3D> get_localNormal() const { return rt::make<nme::Vector3D>(localNormal); }
    rt::Ref<nme::Vector3D> get_uv() const { return rt::make<nme::Vector3D>(u, v, 0); }
};

// Exact hits on the triangles of a mesh; the first found, or the nearest with
// findClosestCollision.
class PickingCollider : public rt::Object {
    RT_CLASS(PickingCollider)
public:
    explicit PickingCollider(bool findClosestCollision = false) : findClosestCollision(findClosestCollision) {}
    bool findClosestCollision;
    // Local-space ray against the mesh; fills `vo` and returns true on a hit.
    bool testMesh(Mesh& mesh, const geom::Vec3& origin, const geom::Vec3& direction, PickingCollisionVO& vo) const;
};

class RaycastPicker : public rt::Object {
    RT_CLASS(RaycastPicker)
public:
    explicit RaycastPicker(bool findClosestCollision = false) : findClosestCollision(findClosestCollision) {}
    bool findClosestCollision;
    bool onlyMouseEnabled = true;
    // The entity under the view's pixel (x, y), or null.
    rt::Ref<PickingCollisionVO> getViewCollision(double x, double y, View3D* view);
    // The first entity met by the scene-space ray, or null.
    rt::Ref<PickingCollisionVO> getSceneCollision(const nme::Vector3D* position, const nme::Vector3D* direction,
                                                  Scene3D* scene);
    rt::Ref<PickingCollisionVO> collide(ObjectContainer3D& root, const geom::Vec3& origin, const geom::Vec3& direction);
};

// Picks what shows at a pixel; here by casting the nearest-hit ray through it.
class ShaderPicker : public RaycastPicker {
    RT_CLASS(ShaderPicker)
public:
    ShaderPicker() : RaycastPicker(true) {}
};

// The pickers and colliders by name.
class PickingType : public rt::Object {
    RT_CLASS(PickingType)
};
class PickingColliderType : public rt::Object {
    RT_CLASS(PickingColliderType)
};

}  // namespace away3d
