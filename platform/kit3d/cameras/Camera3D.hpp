#pragma once
// The eye of a view: an entity whose forward axis is where it looks, and a lens.
#include "kit3d/cameras/lenses/LensBase.hpp"
#include "kit3d/entities/Entity.hpp"

namespace away3d {

class Camera3D : public Entity {
    RT_CLASS(Camera3D)
public:
    explicit Camera3D(LensBase* lens = nullptr);

    rt::Ref<LensBase> get_lens() const { return lens_; }
    void set_lens(LensBase* lens);
    LensBase& lens() { return *lens_; }
    // Scene to clip space.
    geom::Mat4 viewProjection();
    rt::Ref<nme::Matrix3D> get_viewProjection() { return rt::make<nme::Matrix3D>(viewProjection()); }
    // A scene point to normalised screen coordinates (-1..1, y up) with z its camera depth.
    geom::Vec3 projectPoint(const geom::Vec3& scenePoint);
    rt::Ref<nme::Vector3D> project(const nme::Vector3D* point);
    // The scene point at normalised screen coordinates and camera depth `z`.
    geom::Vec3 unprojectPoint(double nx, double ny, double z);
    rt::Ref<nme::Vector3D> unproject(double nx, double ny, double z);
    // The ray through normalised screen coordinates: origin and unit direction, in the scene.
    void ray(double nx, double ny, geom::Vec3* origin, geom::Vec3* direction);
    rt::Ref<nme::Vector3D> getRay(double nx, double ny, double z);
    rt::String get_assetType() const override;

private:
    rt::Ref<LensBase> lens_;
};

}  // namespace away3d
