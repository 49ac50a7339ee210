#pragma once
// A scene node with something to draw or pick: it has bounds in its own space, and a picking
// collider that picking uses for exact hits (bounds alone without one).
#include "kit3d/bounds/BoundingVolumeBase.hpp"
#include "kit3d/containers/ObjectContainer3D.hpp"

namespace away3d {

class Entity : public ObjectContainer3D {
    RT_CLASS(Entity)
public:
    Entity();

    rt::Ref<BoundingVolumeBase> get_bounds();
    void set_bounds(BoundingVolumeBase* b);
    bool showBounds = false;
    bool castsShadows = true;
    rt::Dynamic pickingCollider;
    rt::String get_assetType() const override;

    // Bounds in the scene: the local box through the scene transform.
    void sceneBounds(geom::Vec3* min, geom::Vec3* max);

protected:
    virtual void updateBounds() { bounds_->nullify(); }
    BoundingVolumeBase& boundsObject() { return *bounds_; }
    void invalidateBounds() { boundsValid_ = false; }

private:
    rt::Ref<BoundingVolumeBase> bounds_;
    bool boundsValid_ = false;
};

}  // namespace away3d
