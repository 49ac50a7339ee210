/*
 * Holds a plane as a normal (a, b, c) and offset d, built from three points or from a normal and a
 * point. distance returns a*x + b*y + c*z + d, which is a true distance only after normalize.
 * classifyPoint divides by the normal's length itself, so it works on unnormalized planes too.
 */
#include "kit3d/core/math/Plane3D.hpp"

#include <cmath>
#include <string>

#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

void Plane3D::fromPoints(const nme::Vector3D* p0, const nme::Vector3D* p1, const nme::Vector3D* p2) {
    if (!p0 || !p1 || !p2) return;
    // The normal is (p1 - p0) x (p2 - p0), not normalized; its side follows the points' winding,
    // and collinear points give a zero normal. Example: (0,0,0), (1,0,0), (0,1,0) give (0,0,1) and
    // d = 0.
    const auto n = p1->vec().minus(p0->vec()).cross(p2->vec().minus(p0->vec()));
    a = n.x, b = n.y, c = n.z;
    // d is chosen so that p0 lies on the plane.
    d = -(a * p0->x + b * p0->y + c * p0->z);
}

void Plane3D::fromNormalAndPoint(const nme::Vector3D* n, const nme::Vector3D* p) {
    if (!n || !p) return;
    a = n->x, b = n->y, c = n->z;
    d = -(a * p->x + b * p->y + c * p->z);
}

rt::Ref<Plane3D> Plane3D::normalize() {
    const double len = std::sqrt(a * a + b * b + c * c);
    // A zero normal is left as it is; returning this lets calls chain.
    if (len > 0) a /= len, b /= len, c /= len, d /= len;
    return rt::Ref<Plane3D>(this);
}

// A null point gives 0, which classifyPoint reads as INTERSECT.
double Plane3D::distance(const nme::Vector3D* p) const { return p ? a * p->x + b * p->y + c * p->z + d : 0; }

int Plane3D::classifyPoint(const nme::Vector3D* p, double epsilon) const {
    const double len = std::sqrt(a * a + b * b + c * c);
    // Example: plane (0, 0, 2, -4) and a point with z = 3 give distance 2, divided by length 2 to
    // 1, which is over 0.01 and so FRONT.
    const double dist = len > 0 ? distance(p) / len : distance(p);
    if (dist < -epsilon) return PlaneClassification::BACK;
    if (dist > epsilon) return PlaneClassification::FRONT;
    return PlaneClassification::INTERSECT;
}

rt::String Plane3D::toString() const {
    return rt::String("Plane3D [a:" + std::to_string(a) + ", b:" + std::to_string(b) + ", c:" + std::to_string(c) +
                      ", d:" + std::to_string(d) + "]");
}

RT_REGISTER(PlaneClassification, "away3d.core.math.PlaneClassification", [](rt::ClassBuilder<PlaneClassification>& b) {
    // IN and OUT share their values with BACK and FRONT.
    b.constant("BACK", PlaneClassification::BACK)
        .constant("FRONT", PlaneClassification::FRONT)
        .constant("IN", PlaneClassification::IN)
        .constant("OUT", PlaneClassification::OUT)
        .constant("INTERSECT", PlaneClassification::INTERSECT);
});

RT_REGISTER(Plane3D, "away3d.core.math.Plane3D", [](rt::ClassBuilder<Plane3D>& b) {
    b.constructor<double, double, double, double>("a, b, c, d")
        .field<&Plane3D::a>("a")
        .field<&Plane3D::b>("b")
        .field<&Plane3D::c>("c")
        .field<&Plane3D::d>("d")
        .method<&Plane3D::fromPoints>("fromPoints(p0, p1, p2)")
        .method<&Plane3D::fromNormalAndPoint>("fromNormalAndPoint(normal, point)")
        .method<&Plane3D::normalize>("normalize")
        .method<&Plane3D::distance>("distance(p)")
        .method<&Plane3D::classifyPoint>("classifyPoint(p, epsilon)", rt::defaults(0.01));
});

}  // namespace away3d
