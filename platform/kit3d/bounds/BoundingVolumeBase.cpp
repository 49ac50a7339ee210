/*
 * Keeps an axis-aligned min/max pair and an empty flag as the shared bound data. That data is
 * filled from explicit extremes, from a geometry's vertex positions, or from a sphere's centre and
 * radius. The ray test and point containment read that box. The sphere variant takes its radius
 * from the same box and overrides the ray test. An empty volume reports a miss from both ray tests
 * and never contains a point.
 */
#include "kit3d/bounds/BoundingVolumeBase.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit3d/core/base/Geometry.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

void BoundingVolumeBase::fromExtremes(double minX, double minY, double minZ, double maxX, double maxY, double maxZ) {
    min_ = {minX, minY, minZ, 0};
    max_ = {maxX, maxY, maxZ, 0};
    empty_ = false;
}

// Emptiness is a flag, not a zero-size box: fromExtremes(0, 0, 0, 0, 0, 0) still gives a non-empty
// volume.
void BoundingVolumeBase::nullify() {
    min_ = max_ = geom::Vec3{};
    empty_ = true;
}

void BoundingVolumeBase::fromGeometry(Geometry* geometry) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
    // If no complete xyz triple is found, the volume becomes empty rather than keeping infinite
    // extremes.
    bool any = false;
    if (geometry)
        for (const auto& sub : geometry->subGeometries())
            for (size_t i = 0; i + 2 < sub->positions.size(); i += 3) {
                any = true;
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], double(sub->positions[i + k]));
                    hi[k] = std::max(hi[k], double(sub->positions[i + k]));
                }
            }
    if (any) fromExtremes(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    else nullify();
}

void BoundingVolumeBase::fromSphere(const nme::Vector3D* c, double r) {
    // A null centre leaves the volume unchanged. Radius 2 at (1, 0, 0) gives x from -1 to 3.
    if (!c) return;
    fromExtremes(c->x - r, c->y - r, c->z - r, c->x + r, c->y + r, c->z + r);
}

double BoundingVolumeBase::rayIntersection(const geom::Vec3& p, const geom::Vec3& d) const {
    if (empty_) return -1;
    // Slab method: t0 to t1 is the stretch of the ray inside every slab checked so far. It starts
    // at the ray's origin, so boxes behind it are missed.
    double t0 = 0, t1 = std::numeric_limits<double>::infinity();
    const double o[3] = {p.x, p.y, p.z}, dir[3] = {d.x, d.y, d.z};
    const double lo[3] = {min_.x, min_.y, min_.z}, hi[3] = {max_.x, max_.y, max_.z};
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to a slab hits only if its origin already lies within that slab.
        if (std::abs(dir[k]) < 1e-12) {
            if (o[k] < lo[k] || o[k] > hi[k]) return -1;
            continue;
        }
        double a = (lo[k] - o[k]) / dir[k], b = (hi[k] - o[k]) / dir[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        // Example: from (-5, 0, 0) along +x into a box from -1 to 1, the x slab gives t from 4 to
        // 6 and 4 is returned. An origin inside the box returns 0.
        if (t0 > t1) return -1;
    }
    return t0;
}

double BoundingVolumeBase::rayIntersectionOf(const nme::Vector3D* p, const nme::Vector3D* d) const {
    if (!p || !d) return -1;
    geom::Vec3 dir = d->vec();
    double l = dir.length();
    if (l == 0) return -1;
    // The direction is normalised, so the returned t is the distance along the ray in the
    // position's units.
    return rayIntersection(p->vec(), {dir.x / l, dir.y / l, dir.z / l, 0});
}

bool BoundingVolumeBase::containsPoint(const nme::Vector3D* p) const {
    return p && !empty_ && p->x >= min_.x && p->x <= max_.x && p->y >= min_.y && p->y <= max_.y && p->z >= min_.z &&
           p->z <= max_.z;
}

double BoundingSphere::get_radius() const {
    if (empty_) return 0;
    // The radius is half the box's diagonal: a 2×2×2 box gives √12 / 2 ≈ 1.73.
    return geom::Vec3{max_.x - min_.x, max_.y - min_.y, max_.z - min_.z, 0}.length() / 2;
}

double BoundingSphere::rayIntersection(const geom::Vec3& p, const geom::Vec3& d) const {
    if (empty_) return -1;
    const geom::Vec3 oc = p.minus(center());
    const double r = get_radius();
    const double b = oc.dot(d), c = oc.dot(oc) - r * r;
    // c ≤ 0 means the origin is inside the sphere or on its surface.
    if (c <= 0) return 0;  // inside
    const double disc = b * b - c;
    if (disc < 0) return -1;
    // The nearer root of t² + 2bt + c = 0, taking d as unit length, as rayIntersectionOf provides.
    // With the origin outside, a negative root means the sphere lies behind the ray.
    const double t = -b - std::sqrt(disc);
    return t >= 0 ? t : -1;
}

RT_REGISTER(BoundingVolumeBase, "away3d.bounds.BoundingVolumeBase", [](rt::ClassBuilder<BoundingVolumeBase>& b) {
    b.constructor<>()
        .method<&BoundingVolumeBase::fromExtremes>("fromExtremes(minX, minY, minZ, maxX, maxY, maxZ)")
        .method<&BoundingVolumeBase::fromGeometry>("fromGeometry(geometry)")
        .method<&BoundingVolumeBase::fromSphere>("fromSphere(center, radius)")
        .method<&BoundingVolumeBase::nullify>("nullify")
        .method<&BoundingVolumeBase::rayIntersectionOf>("rayIntersection(position, direction)")
        .method<&BoundingVolumeBase::containsPoint>("containsPoint(p)")
        .property<&BoundingVolumeBase::get_isEmpty>("isEmpty")
        .property<&BoundingVolumeBase::get_min>("min")
        .property<&BoundingVolumeBase::get_max>("max");
});

RT_REGISTER(AxisAlignedBoundingBox, "away3d.bounds.AxisAlignedBoundingBox",
            [](rt::ClassBuilder<AxisAlignedBoundingBox>& b) {
                b.extends<BoundingVolumeBase>()
                    .constructor<>()
                    .property<&AxisAlignedBoundingBox::get_halfExtentsX>("halfExtentsX")
                    .property<&AxisAlignedBoundingBox::get_halfExtentsY>("halfExtentsY")
                    .property<&AxisAlignedBoundingBox::get_halfExtentsZ>("halfExtentsZ");
            });

RT_REGISTER(BoundingSphere, "away3d.bounds.BoundingSphere", [](rt::ClassBuilder<BoundingSphere>& b) {
    b.extends<BoundingVolumeBase>().constructor<>().property<&BoundingSphere::get_radius>("radius");
});

}  // namespace away3d
