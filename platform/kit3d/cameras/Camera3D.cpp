/*
 * Converts points between scene space, camera space and normalised screen coordinates for a camera
 * entity that always holds a lens. Projection carries a scene point through the inverse scene
 * transform, then the lens matrix, then divides by w. Unprojection asks the lens for a
 * camera-space point and carries it out by the scene transform. ray builds on unprojection at the
 * lens's near and far depths, and the script-facing methods wrap these results in new Vector3D
 * objects.
 */
#include "kit3d/cameras/Camera3D.hpp"

#include "kit3d/library/assets/Asset3DType.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

// A null lens gives a new PerspectiveLens, so lens_ is never null and lens() can dereference it.
Camera3D::Camera3D(LensBase* lens) : lens_(lens ? rt::Ref<LensBase>(lens) : rt::make<PerspectiveLens>()) {
    set_z(-1000);
}

void Camera3D::set_lens(LensBase* lens) {
    // Null is ignored and the current lens stays.
    if (lens) lens_ = rt::Ref<LensBase>(lens);
}

// Scene to camera space first, then the lens matrix takes camera space to clip space.
geom::Mat4 Camera3D::viewProjection() { return lens_->projection().times(inverseSceneTransform()); }

geom::Vec3 Camera3D::projectPoint(const geom::Vec3& p) {
    const geom::Vec3 cam = inverseSceneTransform().transform({p.x, p.y, p.z, 1});
    const geom::Vec3 clip = lens_->projection().transform({cam.x, cam.y, cam.z, 1});
    // A w of zero falls back to 1 so the division cannot fail. The third value is the camera-space
    // depth, not the clip depth.
    const double w = clip.w != 0 ? clip.w : 1;
    return {clip.x / w, clip.y / w, cam.z, 1};
}

rt::Ref<nme::Vector3D> Camera3D::project(const nme::Vector3D* p) {
    if (!p) return nullptr;
    return rt::make<nme::Vector3D>(projectPoint(p->vec()));
}

geom::Vec3 Camera3D::unprojectPoint(double nx, double ny, double z) {
    const geom::Vec3 cam = lens_->unproject(nx, ny, z);
    return sceneTransform().transform({cam.x, cam.y, cam.z, 1});
}

rt::Ref<nme::Vector3D> Camera3D::unproject(double nx, double ny, double z) {
    return rt::make<nme::Vector3D>(unprojectPoint(nx, ny, z));
}

// Both ends are scene points at the same screen position, one at the near depth (20 by default)
// and one at the far depth (3000); the origin lies on the near plane.
void Camera3D::ray(double nx, double ny, geom::Vec3* origin, geom::Vec3* direction) {
    const geom::Vec3 a = unprojectPoint(nx, ny, lens_->near);
    const geom::Vec3 b = unprojectPoint(nx, ny, lens_->far);
    *origin = a;
    *direction = normalized(b.minus(a));
}

rt::Ref<nme::Vector3D> Camera3D::getRay(double nx, double ny, double z) {
    geom::Vec3 o, d;
    ray(nx, ny, &o, &d);
    // Only the direction, scaled to length z, is returned; the origin is dropped. For example, z
    // 100 gives a vector 100 long.
    return rt::make<nme::Vector3D>(d.x * z, d.y * z, d.z * z);
}

rt::String Camera3D::get_assetType() const { return rt::String(Asset3DType::CAMERA); }

RT_REGISTER(Camera3D, "away3d.cameras.Camera3D", [](rt::ClassBuilder<Camera3D>& b) {
    b.extends<Entity>()
        .constructor<LensBase*>("lens")
        .property<&Camera3D::get_lens, &Camera3D::set_lens>("lens")
        .property<&Camera3D::get_viewProjection>("viewProjection")
        .method<&Camera3D::project>("project(point3d)")
        .method<&Camera3D::unproject>("unproject(nx, ny, z)")
        .method<&Camera3D::getRay>("getRay(nx, ny, z)");
});

}  // namespace away3d
