#pragma once
// The base of everything placed in a scene: position, Euler rotation in degrees (applied x,
// then y, then z), scale and a pivot point, composed into a local transform on demand.
// The kit is left-handed: x right, y up, z forward (into the screen).
#include "kit/geom/Matrix3D.hpp"
#include "kit3d/library/assets/NamedAssetBase.hpp"

namespace away3d {

namespace geom = nme::geom;

class Object3D : public NamedAssetBase {
    RT_CLASS(Object3D)
public:
    Object3D();

    double get_x() const { return x_; }
    void set_x(double v);
    double get_y() const { return y_; }
    void set_y(double v);
    double get_z() const { return z_; }
    void set_z(double v);
    double get_rotationX() const { return rx_; }
    void set_rotationX(double v);
    double get_rotationY() const { return ry_; }
    void set_rotationY(double v);
    double get_rotationZ() const { return rz_; }
    void set_rotationZ(double v);
    double get_scaleX() const { return sx_; }
    void set_scaleX(double v);
    double get_scaleY() const { return sy_; }
    void set_scaleY(double v);
    double get_scaleZ() const { return sz_; }
    void set_scaleZ(double v);

    rt::Ref<nme::Vector3D> get_position() const { return rt::make<nme::Vector3D>(x_, y_, z_); }
    void set_position(const nme::Vector3D* v);
    rt::Ref<nme::Vector3D> get_pivotPoint() const { return rt::make<nme::Vector3D>(pivot_); }
    void set_pivotPoint(const nme::Vector3D* v);
    rt::Ref<nme::Matrix3D> get_transform() { return rt::make<nme::Matrix3D>(localTransform()); }
    void set_transform(const nme::Matrix3D* m);
    void setLocalTransform(const geom::Mat4& m);

    // The local axes in parent space.
    rt::Ref<nme::Vector3D> get_forwardVector() { return axis(2, 1); }
    rt::Ref<nme::Vector3D> get_backVector() { return axis(2, -1); }
    rt::Ref<nme::Vector3D> get_rightVector() { return axis(0, 1); }
    rt::Ref<nme::Vector3D> get_leftVector() { return axis(0, -1); }
    rt::Ref<nme::Vector3D> get_upVector() { return axis(1, 1); }
    rt::Ref<nme::Vector3D> get_downVector() { return axis(1, -1); }

    void moveForward(double d) { translateLocal(geom::Vec3{0, 0, 1, 0}, d); }
    void moveBackward(double d) { translateLocal(geom::Vec3{0, 0, -1, 0}, d); }
    void moveLeft(double d) { translateLocal(geom::Vec3{-1, 0, 0, 0}, d); }
    void moveRight(double d) { translateLocal(geom::Vec3{1, 0, 0, 0}, d); }
    void moveUp(double d) { translateLocal(geom::Vec3{0, 1, 0, 0}, d); }
    void moveDown(double d) { translateLocal(geom::Vec3{0, -1, 0, 0}, d); }
    void moveTo(double x, double y, double z);
    void translate(const nme::Vector3D* axis, double distance);
    void translateLocal(const geom::Vec3& axis, double distance);
    void pitch(double degrees) { rotate(geom::Vec3{1, 0, 0, 0}, degrees); }
    void yaw(double degrees) { rotate(geom::Vec3{0, 1, 0, 0}, degrees); }
    void roll(double degrees) { rotate(geom::Vec3{0, 0, 1, 0}, degrees); }
    // Turns about a local axis.
    void rotate(const geom::Vec3& axis, double degrees);
    void rotateTo(double ax, double ay, double az);
    void scale(double v);
    // Turns so that the forward axis faces `target` (parent space), up as near `up` as it can.
    virtual void lookAt(const nme::Vector3D* target, const nme::Vector3D* up);
    void lookAtPoint(const geom::Vec3& target, const geom::Vec3& up);

    rt::Dynamic extra;
    double zOffset = 0;

    const geom::Mat4& localTransform();
    rt::String get_assetType() const override { return rt::String("object3D"); }

protected:
    // Called whenever the local transform changes.
    virtual void invalidateTransform();
    void notify(const char* type);

private:
    rt::Ref<nme::Vector3D> axis(int column, double sign);
    double x_ = 0, y_ = 0, z_ = 0;
    double rx_ = 0, ry_ = 0, rz_ = 0;
    double sx_ = 1, sy_ = 1, sz_ = 1;
    geom::Vec3 pivot_;
    geom::Mat4 local_;
    bool localValid_ = true;
};

// Rotation of `rx`, then `ry`, then `rz` degrees about the axes, and its inverse reading.
geom::Mat4 eulerRotation(double rx, double ry, double rz);
void eulerAngles(const geom::Mat4& rotation, double* rx, double* ry, double* rz);
geom::Vec3 normalized(const geom::Vec3& v);

}  // namespace away3d
