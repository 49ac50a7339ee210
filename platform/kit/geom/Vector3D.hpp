/*
 * Declares Vector3D, a script object built on the geom::Vec3 value type, which holds x, y, z and
 * w. The inline changes such as scaleBy, negate and setTo touch only x, y and z, leaving w as it
 * was. vec() hands the base to the Vec3 arithmetic used in the implementation.
 */
#pragma once
// nme.geom.Vector3D: a point or direction in 3D, with a w used by projections and rotations.
#include "kit/geom/SpaceMath.hpp"
#include "runtime/core/Object.hpp"

namespace nme {

class Vector3D : public rt::Object, public geom::Vec3 {
    RT_CLASS(Vector3D)
public:
    Vector3D(double x = 0, double y = 0, double z = 0, double w = 0) : geom::Vec3{x, y, z, w} {}
    explicit Vector3D(const geom::Vec3& v) : geom::Vec3(v) {}
    // Returns this object viewed as its Vec3 base, without copying, so Vec3 methods can take
    // another Vector3D as an argument.
    const geom::Vec3& vec() const { return *this; }

    double get_length() const { return length(); }
    double get_lengthSquared() const { return lengthSquared(); }
    rt::Ref<Vector3D> add(const Vector3D* a) const;
    rt::Ref<Vector3D> subtract(const Vector3D* a) const;
    rt::Ref<Vector3D> crossProduct(const Vector3D* a) const;
    double dotProduct(const Vector3D* a) const;
    // Copies all four components, w included, unlike copyFrom.
    rt::Ref<Vector3D> clone() const { return rt::make<Vector3D>(vec()); }
    void copyFrom(const Vector3D* a);
    void incrementBy(const Vector3D* a);
    void decrementBy(const Vector3D* a);
    bool equals(const Vector3D* a, bool allFour) const;
    bool nearEquals(const Vector3D* a, double tolerance, bool allFour) const;
    // Scales to unit length and returns the length it had.
    double normalize();
    void scaleBy(double s) {
        x *= s;
        y *= s;
        z *= s;
    }
    void negate() {
        x = -x;
        y = -y;
        z = -z;
    }
    // Divides x, y and z by w.
    void project();
    void setTo(double nx, double ny, double nz) {
        x = nx;
        y = ny;
        z = nz;
    }
    rt::String toString() const override;

    static double angleBetween(const Vector3D* a, const Vector3D* b);
    static double distance(const Vector3D* a, const Vector3D* b);
    // Each call makes a new vector with w 0, so changing one result does not alter the axis that
    // the next call returns.
    static rt::Ref<Vector3D> xAxis() { return rt::make<Vector3D>(1, 0, 0); }
    static rt::Ref<Vector3D> yAxis() { return rt::make<Vector3D>(0, 1, 0); }
    static rt::Ref<Vector3D> zAxis() { return rt::make<Vector3D>(0, 0, 1); }
};

}  // namespace nme
