/*
 * Builds lens projection matrices and undoes them for single points. Both lenses put their x and y
 * scale on the first two diagonal entries and share the depth row written by depthRow; the
 * perspective one also moves camera z into w. unproject inverts only the x and y scaling at a
 * depth the caller gives. Aspect ratios and projection heights that are not positive are treated
 * as 1 throughout.
 */
#include "kit3d/cameras/lenses/LensBase.hpp"

#include <cmath>

#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

// The base lens treats nx and ny as slopes, so the offset grows with depth.
geom::Vec3 LensBase::unproject(double nx, double ny, double z) const { return {nx * z, ny * z, z, 1}; }

rt::Ref<LensBase> LensBase::clone() const {
    rt::Ref<LensBase> c;
    // The concrete kind is picked by dynamic_cast, perspective first, and its own parameter is
    // passed to the new lens.
    if (auto* p = dynamic_cast<const PerspectiveLens*>(this)) c = rt::make<PerspectiveLens>(p->fieldOfView);
    else if (auto* o = dynamic_cast<const OrthographicLens*>(this)) c = rt::make<OrthographicLens>(o->projectionHeight);
    else c = rt::make<LensBase>();
    // The fields common to every lens are copied after the kind-specific construction.
    c->near = near, c->far = far, c->aspectRatio = aspectRatio;
    return c;
}

namespace {
// Depth row shared by both lenses: near maps to -1, far to 1.
void depthRow(geom::Mat4& m, double n, double f, bool perspective) {
    if (perspective) {
        // Clip z is ((f+n)z - 2fn)/(f-n) and w is z. With n 20 and f 3000, z 20 gives -20/20 = -1
        // and z 3000 gives 3000/3000 = 1.
        m.at(2, 2) = (f + n) / (f - n);
        m.at(2, 3) = -2 * f * n / (f - n);
        m.at(3, 2) = 1;
        m.at(3, 3) = 0;
    } else {
        // Linear mapping: z = n gives (2n - f - n)/(f - n) = -1, and z = f gives 1.
        m.at(2, 2) = 2 / (f - n);
        m.at(2, 3) = -(f + n) / (f - n);
    }
}
// The cotangent of half the vertical field of view in degrees, since fov * pi / 360 is the
// half-angle in radians. For example, 60 gives 1 / tan 30° ≈ 1.732.
double focal(double fov) { return 1 / std::tan(fov * 3.14159265358979323846 / 360); }
}  // namespace

geom::Mat4 PerspectiveLens::projection() const {
    geom::Mat4 m;
    const double f = focal(fieldOfView);
    // Dividing x by the aspect ratio lets a wider view take in more horizontally.
    m.at(0, 0) = f / (aspectRatio > 0 ? aspectRatio : 1);
    m.at(1, 1) = f;
    depthRow(m, near, far, true);
    return m;
}

geom::Vec3 PerspectiveLens::unproject(double nx, double ny, double z) const {
    const double f = focal(fieldOfView);
    // This inverts x_clip / w = f x / (a z). With fov 60, aspect 1, nx 1 and z 100, x ≈ 100 /
    // 1.732 ≈ 57.7.
    return {nx * z * (aspectRatio > 0 ? aspectRatio : 1) / f, ny * z / f, z, 1};
}

geom::Mat4 OrthographicLens::projection() const {
    geom::Mat4 m;
    const double h = projectionHeight > 0 ? projectionHeight : 1;
    // The projection height spans -1..1 vertically. With h 500, y 250 maps to 1.
    m.at(0, 0) = 2 / (h * (aspectRatio > 0 ? aspectRatio : 1));
    m.at(1, 1) = 2 / h;
    depthRow(m, near, far, false);
    return m;
}

geom::Vec3 OrthographicLens::unproject(double nx, double ny, double z) const {
    const double h = projectionHeight > 0 ? projectionHeight : 1;
    // Unlike the perspective lens, x and y here do not depend on z; z is passed through unchanged.
    return {nx * h * (aspectRatio > 0 ? aspectRatio : 1) / 2, ny * h / 2, z, 1};
}

RT_REGISTER(LensBase, "away3d.cameras.lenses.LensBase", [](rt::ClassBuilder<LensBase>& b) {
    b.extends<nme::EventDispatcher>()
        .field<&LensBase::near>("near")
        .field<&LensBase::far>("far")
        .field<&LensBase::aspectRatio>("aspectRatio")
        .property<&LensBase::get_matrix>("matrix")
        .method<&LensBase::clone>("clone");
});

RT_REGISTER(PerspectiveLens, "away3d.cameras.lenses.PerspectiveLens", [](rt::ClassBuilder<PerspectiveLens>& b) {
    b.extends<LensBase>()
        .constructor<double>("fieldOfView", rt::defaults(60.0))
        .field<&PerspectiveLens::fieldOfView>("fieldOfView");
});

RT_REGISTER(OrthographicLens, "away3d.cameras.lenses.OrthographicLens", [](rt::ClassBuilder<OrthographicLens>& b) {
    b.extends<LensBase>()
        .constructor<double>("projectionHeight", rt::defaults(500.0))
        .field<&OrthographicLens::projectionHeight>("projectionHeight");
});

}  // namespace away3d
