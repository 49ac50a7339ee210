#pragma once
// Bounding volumes of entities: an axis-aligned box kept by every kind, read as a sphere or a
// box, and the ray test that picking runs before testing triangles.
#include "kit/geom/Vector3D.hpp"
#include "runtime/core/Object.hpp"

namespace away3d {

namespace geom = nme::geom;
class Geometry;

class BoundingVolumeBase : public rt::Object {
    RT_CLASS(BoundingVolumeBase)
public:
    BoundingVolumeBase() = default;

    void fromExtremes(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);
    void fromGeometry(Geometry* geometry);
    void fromSphere(const nme::Vector3D* center, double radius);
    void nullify();
    bool get_isEmpty() const { return empty_; }

    rt::Ref<nme::Vector3D> get_min() const { return rt::make<nme::Vector3D>(min_); }
    rt::Ref<nme::Vector3D> get_max() const { return rt::make<nme::Vector3D>(max_); }
    const geom::Vec3& minimum() const { return min_; }
    const geom::Vec3& maximum() const { return max_; }
    geom::Vec3 center() const { return {(min_.x + max_.x) / 2, (min_.y + max_.y) / 2, (min_.z + max_.z) / 2, 0}; }

    // Distance along the ray (local space, unit direction) to where it enters the volume, or -1.
    virtual double rayIntersection(const geom::Vec3& position, const geom::Vec3& direction) const;
    double rayIntersectionOf(const nme::Vector3D* position, const nme::Vector3D* direction) const;
    bool containsPoint(const nme::Vector3D* p) const;

protected:
    geom::Vec3 min_, max_;
    bool empty_ = true;
};

class AxisAlignedBoundingBox : public BoundingVolumeBase {
    RT_CLASS(AxisAlignedBoundingBox)
public:
    AxisAlignedBoundingBox() = default;
    double get_halfExtentsX() const { return (max_.x - min_.x) / 2; }
    double get_halfExtentsY() const { return (max_.y - min_.y) / 2; }
    double get_halfExtentsZ() const { return (max_.z - min_.z) / 2; }
};

class BoundingSphere : public BoundingVolumeBase {
    RT_CLASS(BoundingSphere)
public:
    BoundingSphere() = default;
    double get_radius() const;
    double rayIntersection(const geom::Vec3& position, const geom::Vec3& direction) const override;
};

}  // namespace away3d
