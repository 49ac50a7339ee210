/*
 * Bounds are worked out lazily: get_bounds calls the virtual updateBounds only after they were
 * marked invalid, and sceneBounds maps the local box's eight corners through the scene transform
 * into a scene-space box. Subclasses call invalidateBounds when what they hold changes.
 */
#include "kit3d/entities/Entity.hpp"

#include <algorithm>
#include <limits>

#include "kit3d/library/assets/Asset3DType.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

Entity::Entity() : bounds_(rt::make<AxisAlignedBoundingBox>()) {}

rt::Ref<BoundingVolumeBase> Entity::get_bounds() {
    if (!boundsValid_) {
        updateBounds();
        boundsValid_ = true;
    }
    return bounds_;
}

// A null volume is ignored; a new one counts as invalid, so the next read refills it through
// updateBounds.
void Entity::set_bounds(BoundingVolumeBase* b) {
    if (!b) return;
    bounds_ = rt::Ref<BoundingVolumeBase>(b);
    boundsValid_ = false;
}

void Entity::sceneBounds(geom::Vec3* min, geom::Vec3* max) {
    auto b = get_bounds();
    constexpr double inf = std::numeric_limits<double>::infinity();
    *min = {inf, inf, inf, 0};
    *max = {-inf, -inf, -inf, 0};
    // An empty volume leaves min at +infinity and max at -infinity, so min greater than max marks
    // an empty result.
    if (b->get_isEmpty()) return;
    const geom::Mat4& m = sceneTransform();
    const geom::Vec3& lo = b->minimum();
    const geom::Vec3& hi = b->maximum();
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the x, y and z ends of the box: i = 5 gives (hi.x, lo.y,
        // hi.z).
        geom::Vec3 p = m.transform({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1});
        // Taking the box around all eight transformed corners keeps it axis-aligned in scene space
        // even when the entity is rotated.
        min->x = std::min(min->x, p.x), min->y = std::min(min->y, p.y), min->z = std::min(min->z, p.z);
        max->x = std::max(max->x, p.x), max->y = std::max(max->y, p.y), max->z = std::max(max->z, p.z);
    }
}

rt::String Entity::get_assetType() const { return rt::String(Asset3DType::ENTITY); }

RT_REGISTER(Entity, "away3d.entities.Entity", [](rt::ClassBuilder<Entity>& b) {
    b.extends<ObjectContainer3D>()
        .constructor<>()
        .property<&Entity::get_bounds, &Entity::set_bounds>("bounds")
        .field<&Entity::showBounds>("showBounds")
        .field<&Entity::castsShadows>("castsShadows")
        .field<&Entity::pickingCollider>("pickingCollider");
});

}  // namespace away3d
