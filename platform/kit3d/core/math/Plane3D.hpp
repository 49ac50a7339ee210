#pragma once
// The plane a*x + b*y + c*z + d = 0, and on which side of it points lie.
#include "kit/geom/Vector3D.hpp"

namespace away3d {

class PlaneClassification : public rt::Object {
    RT_CLASS(PlaneClassification)
public:
    static constexpr int BACK = 0, FRONT = 1, IN = 0, OUT = 1, INTERSECT = 2;
};

class Plane3D : public rt::Object {
    RT_CLASS(Plane3D)
public:
    Plane3D(double a = 0, double b = 0, double c = 0, double d = 0) : a(a), b(b), c(c), d(d) {}
    double a, b, c, d;
    void fromPoints(const nme::Vector3D* p0, const nme::Vector3D* p1, const nme::Vector3D* p2);
    void fromNormalAndPoint(const nme::Vector3D* normal, const nme::Vector3D* point);
    rt::Ref<Plane3D> normalize();
    double distance(const nme::Vector3D* p) const;
    int classifyPoint(const nme::Vector3D* p, double epsilon = 0.01) const;
    rt::String toString() const override;
};

}  // namespace away3d
