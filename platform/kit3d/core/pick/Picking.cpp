/*
 * Finds what a ray hits in a scene. RaycastPicker walks the scene tree and moves the ray into each
 * visible, pickable entity's local space. It tests the entity's bounds, and also its triangles
 * when the entity is a Mesh with a PickingCollider. The nearest hit by scene distance becomes the
 * returned collision. getViewCollision builds the ray from a screen point, and getSceneCollision
 * takes one in scene space. The PickingType and PickingColliderType properties hand out pickers
 * and colliders.
 */
#include "kit3d/core/pick/Picking.hpp"

#include <cmath>
#include <limits>

#include "kit3d/containers/Scene3D.hpp"
#include "kit3d/containers/SceneWalk.hpp"
#include "kit3d/containers/View3D.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

namespace {
// Distance along the ray to the triangle, or -1; barycentric (b1, b2) of the hit.
double rayTriangle(const geom::Vec3& o, const geom::Vec3& d, const geom::Vec3& a, const geom::Vec3& b,
                   const geom::Vec3& c, double* b1, double* b2) {
    // Moller-Trumbore test: u and v are the barycentric weights of b and c, and t is the distance
    // along d in units of d's length.
    const geom::Vec3 e1 = b.minus(a), e2 = c.minus(a);
    const geom::Vec3 p = d.cross(e2);
    const double det = e1.dot(p);
    // A ray parallel to the triangle's plane, or a degenerate triangle, misses; the sign of det is
    // not checked, so both faces can be hit.
    if (std::abs(det) < 1e-12) return -1;
    const double inv = 1 / det;
    const geom::Vec3 s = o.minus(a);
    const double u = s.dot(p) * inv;
    if (u < 0 || u > 1) return -1;
    const geom::Vec3 q = s.cross(e1);
    const double v = d.dot(q) * inv;
    if (v < 0 || u + v > 1) return -1;
    const double t = e2.dot(q) * inv;
    // Hits behind the origin are rejected; t = 0 counts as a hit.
    if (t < 0) return -1;
    *b1 = u, *b2 = v;
    return t;
}
// Positions are packed x, y, z per vertex; w is 0.
geom::Vec3 at(const std::vector<float>& data, size_t i) { return {data[i * 3], data[i * 3 + 1], data[i * 3 + 2], 0}; }
}  // namespace

bool PickingCollider::testMesh(Mesh& mesh, const geom::Vec3& o, const geom::Vec3& d, PickingCollisionVO& vo) const {
    double best = std::numeric_limits<double>::infinity();
    bool hit = false;
    const auto& subs = mesh.get_geometry()->subGeometries();
    for (size_t s = 0; s < subs.size(); ++s) {
        const SubGeometry& g = *subs[s];
        // n is the vertex count; triangles with an index past it are skipped rather than read out
        // of range.
        const size_t n = g.positions.size() / 3;
        // A trailing one or two indices that do not make a whole triangle are ignored.
        for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
            const size_t ia = g.indices[t], ib = g.indices[t + 1], ic = g.indices[t + 2];
            if (ia >= n || ib >= n || ic >= n) continue;
            double b1, b2;
            const double dist =
                rayTriangle(o, d, at(g.positions, ia), at(g.positions, ib), at(g.positions, ic), &b1, &b2);
            // The strict comparison keeps the first triangle found among equal distances.
            if (dist < 0 || dist >= best) continue;
            best = dist;
            hit = true;
            vo.localPosition = {o.x + d.x * dist, o.y + d.y * dist, o.z + d.z * dist, 0};
            // The normal is the flat face normal from the triangle's winding, in local space, and
            // is not interpolated.
            vo.localNormal = normalized(
                at(g.positions, ib).minus(at(g.positions, ia)).cross(at(g.positions, ic).minus(at(g.positions, ia))));
            // UVs are written only when there are two per vertex; otherwise u and v keep what the
            // record already held.
            if (g.uvs.size() >= n * 2) {
                // Example: b1 = 0.25 and b2 = 0.25 give w = 0.5, half the first vertex's UV plus a
                // quarter of each of the others.
                const double w = 1 - b1 - b2;
                vo.u = w * g.uvs[ia * 2] + b1 * g.uvs[ib * 2] + b2 * g.uvs[ic * 2];
                vo.v = w * g.uvs[ia * 2 + 1] + b1 * g.uvs[ib * 2 + 1] + b2 * g.uvs[ic * 2 + 1];
            }
            // index is the triangle's first position in the index list, so the third triangle has
            // index 6.
            vo.index = int(t), vo.subGeometryIndex = int(s);
            vo.rayEntryDistance = dist;
            // Without findClosestCollision the first triangle hit in index order wins, not the
            // nearest.
            if (!findClosestCollision) return true;
        }
    }
    return hit;
}

rt::Ref<PickingCollisionVO> RaycastPicker::collide(ObjectContainer3D& root, const geom::Vec3& origin,
                                                   const geom::Vec3& direction) {
    rt::Ref<PickingCollisionVO> best;
    walkScene(root, true, [&](ObjectContainer3D& node, bool parentAllows, bool* allows) {
        if (!node.visible) return false;
        auto* entity = dynamic_cast<Entity*>(&node);
        // With onlyMouseEnabled, an entity is tested only when it is mouseEnabled and every
        // ancestor let its children take the mouse through mouseChildren.
        if (entity && (!onlyMouseEnabled || (entity->mouseEnabled && parentAllows))) {
            const geom::Mat4 inv = entity->inverseSceneTransform();
            const geom::Vec3 lo = inv.transform({origin.x, origin.y, origin.z, 1});
            const geom::Vec3 ldRaw = inv.transformDelta(direction);
            // The local direction is normalized, so local distances must be divided by its
            // pre-normalized length to return to scene units. Example: a unit scene direction into
            // an entity scaled by 2 has local length 0.5, and local distance 3 becomes 3 / 0.5 =
            // 6.
            const double scale = ldRaw.length();
            const geom::Vec3 ld = normalized(ldRaw);
            // A negative entry misses the bounds; 0 marks a ray starting inside them.
            const double entry = entity->get_bounds()->rayIntersection(lo, ld);
            if (entry >= 0) {
                auto vo = rt::make<PickingCollisionVO>(entity);
                vo->localRayPosition = lo, vo->localRayDirection = ld;
                vo->rayOriginIsInsideBounds = entry == 0;
                bool hit = true;
                double dist = entry;
                auto* collider = entity->pickingCollider.as<PickingCollider>();
                auto* mesh = dynamic_cast<Mesh*>(entity);
                // A mesh with a collider can still miss its triangles after hitting the bounds;
                // any other entity takes the bounds entry point as its hit.
                if (collider && mesh) {
                    hit = collider->testMesh(*mesh, lo, ld, *vo);
                    dist = vo->rayEntryDistance;
                } else {
                    vo->localPosition = {lo.x + ld.x * entry, lo.y + ld.y * entry, lo.z + ld.z * entry, 0};
                }
                dist = scale > 0 ? dist / scale : dist;  // back to scene units
                vo->rayEntryDistance = dist;
                // On equal distances the entity reached first in the walk is kept.
                if (hit && (!best || dist < best->rayEntryDistance)) best = vo;
            }
        }
        *allows = parentAllows && node.mouseChildren;
        return true;
    });
    (void)findClosestCollision;  // every entity is tested; the nearest wins either way
    return best;
}

rt::Ref<PickingCollisionVO> RaycastPicker::getSceneCollision(const nme::Vector3D* position,
                                                             const nme::Vector3D* direction, Scene3D* scene) {
    if (!position || !direction || !scene) return nullptr;
    // The direction is normalized here so that distances come back in scene units.
    return collide(scene->root(), position->vec(), normalized(direction->vec()));
}

rt::Ref<PickingCollisionVO> RaycastPicker::getViewCollision(double x, double y, View3D* view) {
    if (!view) return nullptr;
    geom::Vec3 origin, direction;
    // The view fills in the ray's scene-space origin and direction for the screen point.
    view->screenRay(x, y, &origin, &direction);
    return collide(view->get_scene()->root(), origin, direction);
}

RT_REGISTER(PickingCollisionVO, "away3d.core.pick.PickingCollisionVO", [](rt::ClassBuilder<PickingCollisionVO>& b) {
    b.constructor<Entity*>("entity")
        .field<&PickingCollisionVO::entity>("entity", rt::nullable)
        .property<&PickingCollisionVO::get_localPosition>("localPosition")
        .property<&PickingCollisionVO::get_localNormal>("localNormal")
        .property<&PickingCollisionVO::get_uv>("uv")
        .field<&PickingCollisionVO::index>("index")
        .field<&PickingCollisionVO::subGeometryIndex>("subGeometryIndex")
        .field<&PickingCollisionVO::rayEntryDistance>("rayEntryDistance")
        .field<&PickingCollisionVO::rayOriginIsInsideBounds>("rayOriginIsInsideBounds");
});

RT_REGISTER(PickingCollider, "away3d.core.pick.PickingCollider", [](rt::ClassBuilder<PickingCollider>& b) {
    // A collider made without an argument takes the first triangle hit.
    b.constructor<bool>("findClosestCollision", rt::defaults(false))
        .field<&PickingCollider::findClosestCollision>("findClosestCollision");
});

RT_REGISTER(RaycastPicker, "away3d.core.pick.RaycastPicker", [](rt::ClassBuilder<RaycastPicker>& b) {
    b.constructor<bool>("findClosestCollision")
        .field<&RaycastPicker::findClosestCollision>("findClosestCollision")
        .field<&RaycastPicker::onlyMouseEnabled>("onlyMouseEnabled")
        .method<&RaycastPicker::getViewCollision>("getViewCollision(x, y, view)")
        .method<&RaycastPicker::getSceneCollision>("getSceneCollision(position, direction, scene)");
});

RT_REGISTER(ShaderPicker, "away3d.core.pick.ShaderPicker",
            [](rt::ClassBuilder<ShaderPicker>& b) { b.extends<RaycastPicker>().constructor<>(); });

namespace {
// Each read of these static properties makes a new picker or collider, so no two readers share
// one.
rt::Dynamic raycastFirst() { return rt::Dynamic(rt::make<RaycastPicker>(false)); }
rt::Dynamic raycastBest() { return rt::Dynamic(rt::make<RaycastPicker>(true)); }
rt::Dynamic shader() { return rt::Dynamic(rt::make<ShaderPicker>()); }
// An empty value is not a PickingCollider, so collide uses the bounds entry point for such an
// entity.
rt::Dynamic boundsOnly() { return rt::Dynamic(); }
rt::Dynamic firstEncountered() { return rt::Dynamic(rt::make<PickingCollider>(false)); }
rt::Dynamic bestHit() { return rt::Dynamic(rt::make<PickingCollider>(true)); }
}  // namespace

RT_REGISTER(PickingType, "away3d.core.pick.PickingType", [](rt::ClassBuilder<PickingType>& b) {
    b.staticProperty<&raycastFirst>("RAYCAST_FIRST_ENCOUNTERED")
        .staticProperty<&raycastBest>("RAYCAST_BEST_HIT")
        .staticProperty<&shader>("SHADER");
});

RT_REGISTER(PickingColliderType, "away3d.core.pick.PickingColliderType", [](rt::ClassBuilder<PickingColliderType>& b) {
    b.staticProperty<&boundsOnly>("BOUNDS_ONLY")
        .staticProperty<&firstEncountered>("FIRST_ENCOUNTERED")
        .staticProperty<&bestHit>("BEST_HIT");
});

}  // namespace away3d
