#pragma once
// Lenses turn camera space (z forward) into clip space: perspective with a vertical field of
// view, or orthographic with a projection height. The aspect ratio is the view's.
#include "kit/events/EventDispatcher.hpp"
#include "kit/geom/Matrix3D.hpp"

namespace away3d {

namespace geom = nme::geom;

class LensBase : public nme::EventDispatcher {
    RT_CLASS(LensBase)
public:
    LensBase() = default;
    double near = 20;
    double far = 3000;
    double aspectRatio = 1;
    virtual geom::Mat4 projection() const { return geom::Mat4(); }
    rt::Ref<nme::Matrix3D> get_matrix() const { return rt::make<nme::Matrix3D>(projection()); }
    // Camera-space point of the normalised screen position (-1..1, y up) at camera depth `z`.
    virtual geom::Vec3 unproject(double nx, double ny, double z) const;
    rt::Ref<LensBase> clone() const;
};

class PerspectiveLens : public LensBase {
    RT_CLASS(PerspectiveLens)
public:
    explicit PerspectiveLens(double fieldOfView = 60) : fieldOfView(fieldOfView) {}
    double fieldOfView;
    geom::Mat4 projection() const override;
    geom::Vec3 unproject(double nx, double ny, double z) const override;
};

class OrthographicLens : public LensBase {
    RT_CLASS(OrthographicLens)
public:
    explicit OrthographicLens(double projectionHeight = 500) : projectionHeight(projectionHeight) {}
    double projectionHeight;
    geom::Mat4 projection() const override;
    geom::Vec3 unproject(double nx, double ny, double z) const override;
};

}  // namespace away3d
