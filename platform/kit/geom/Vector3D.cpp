/*
 * Implements the Vector3D methods and registers the class as nme.geom.Vector3D. The arithmetic
 * borrows from the geom::Vec3 base: vec() passes an argument as its base, and the base's plus,
 * minus and cross results are wrapped in new Vector3D objects. Object arguments pass through
 * nonNull and raise error 2007 when null; equals and nearEquals instead return false.
 */
#include "kit/geom/Vector3D.hpp"

#include <algorithm>

#include "kit/geom/Point.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// The result's w is always 0, whatever the operands' w values, because Vec3::plus sets it so;
// subtract behaves the same way.
rt::Ref<Vector3D> Vector3D::add(const Vector3D* a) const { return rt::make<Vector3D>(plus(nonNull(a, "a").vec())); }

rt::Ref<Vector3D> Vector3D::subtract(const Vector3D* a) const {
    return rt::make<Vector3D>(minus(nonNull(a, "a").vec()));
}

rt::Ref<Vector3D> Vector3D::crossProduct(const Vector3D* a) const {
    // The result's w is 1, as Vec3::cross sets it.
    return rt::make<Vector3D>(cross(nonNull(a, "a").vec()));
}

// Only x, y and z take part; w is ignored.
double Vector3D::dotProduct(const Vector3D* a) const { return dot(nonNull(a, "a").vec()); }

// Only x, y and z are copied; w keeps its own value, as it also does in incrementBy and
// decrementBy.
void Vector3D::copyFrom(const Vector3D* a) {
    const Vector3D& v = nonNull(a, "sourceVector3D");
    x = v.x;
    y = v.y;
    z = v.z;
}

void Vector3D::incrementBy(const Vector3D* a) {
    const Vector3D& v = nonNull(a, "a");
    x += v.x;
    y += v.y;
    z += v.z;
}

void Vector3D::decrementBy(const Vector3D* a) {
    const Vector3D& v = nonNull(a, "a");
    x -= v.x;
    y -= v.y;
    z -= v.z;
}

bool Vector3D::equals(const Vector3D* a, bool allFour) const {
    // With allFour false the w values are not compared.
    return a && a->x == x && a->y == y && a->z == z && (!allFour || a->w == w);
}

bool Vector3D::nearEquals(const Vector3D* a, double tolerance, bool allFour) const {
    // The comparison is strict, so values match only when they differ by less than tolerance; with
    // a tolerance of 0 no pair matches, not even equal values.
    auto near = [tolerance](double p, double q) { return std::abs(p - q) < tolerance; };
    return a && near(a->x, x) && near(a->y, y) && near(a->z, z) && (!allFour || near(a->w, w));
}

// For example, (3, 4, 0) becomes (0.6, 0.8, 0) and 5 is returned. A zero vector stays as it is and
// 0 is returned. w is never touched.
double Vector3D::normalize() {
    double len = length();
    if (len != 0) {
        x /= len;
        y /= len;
        z /= len;
    }
    return len;
}

void Vector3D::project() {
    if (w == 0) return;  // a direction has no projection; keep it unchanged rather than make infinities
    x /= w;
    y /= w;
    z /= w;
}

rt::String Vector3D::toString() const {
    return rt::String("Vector3D(") + rt::numberToString(x) + ", " + rt::numberToString(y) + ", " +
           rt::numberToString(z) + ")";
}

double Vector3D::angleBetween(const Vector3D* a, const Vector3D* b) {
    const Vector3D& p = nonNull(a, "a");
    const Vector3D& q = nonNull(b, "b");
    double lens = p.length() * q.length();
    // If either vector has zero length the angle is reported as 0, instead of a NaN from dividing
    // by zero.
    if (lens == 0) return 0;
    // Clamping stops rounding error from pushing the cosine past plus or minus 1, where acos would
    // return NaN. A vector compared with itself gives a cosine of about 1 and an angle of 0.
    return std::acos(std::clamp(p.dot(q) / lens, -1.0, 1.0));
}

double Vector3D::distance(const Vector3D* a, const Vector3D* b) {
    // Measures only the x, y and z difference, because minus and length ignore w.
    return nonNull(a, "pt1").minus(nonNull(b, "pt2").vec()).length();
}

RT_REGISTER(Vector3D, "nme.geom.Vector3D", [](rt::ClassBuilder<Vector3D>& b) {
    b.constructor(
         "x: Float = 0, y: Float = 0, z: Float = 0, w: Float = 0",
         [](rt::Args a) -> rt::Dynamic {
             return rt::Dynamic(rt::make<Vector3D>(numberArg(a, 0), numberArg(a, 1), numberArg(a, 2), numberArg(a, 3)));
         })
        .field<&Vector3D::x>("x")
        .field<&Vector3D::y>("y")
        .field<&Vector3D::z>("z")
        .field<&Vector3D::w>("w")
        .property<&Vector3D::get_length>("length")
        .property<&Vector3D::get_lengthSquared>("lengthSquared")
        .method<&Vector3D::add>("add(a)")
        .method<&Vector3D::subtract>("subtract(a)")
        .method<&Vector3D::crossProduct>("crossProduct(a)")
        .method<&Vector3D::dotProduct>("dotProduct(a)")
        .method<&Vector3D::clone>("clone")
        .method<&Vector3D::copyFrom>("copyFrom(sourceVector3D)")
        .method<&Vector3D::incrementBy>("incrementBy(a)")
        .method<&Vector3D::decrementBy>("decrementBy(a)")
        .method<&Vector3D::equals>("equals(toCompare, allFour)")
        .method("nearEquals(toCompare: nme.geom.Vector3D, tolerance: Float = 0, allFour: Bool = false): Bool", 3,
                [](Vector3D& v, rt::Args a) -> rt::Dynamic {
                    // The signature declares tolerance 0 and allFour false as defaults; the lambda
                    // reads the three arguments by position, the first as a Vector3D object.
                    return v.nearEquals(objectArg<Vector3D>(a, 0), numberArg(a, 1), boolArg(a, 2));
                })
        .method<&Vector3D::normalize>("normalize")
        .method<&Vector3D::scaleBy>("scaleBy(s)")
        .method<&Vector3D::negate>("negate")
        .method<&Vector3D::project>("project")
        .method<&Vector3D::setTo>("setTo(x, y, z)")
        .method<&Vector3D::toString>("toString")
        .staticMethod<&Vector3D::angleBetween>("angleBetween(a, b)")
        .staticMethod<&Vector3D::distance>("distance(pt1, pt2)")
        .staticProperty<&Vector3D::xAxis>("X_AXIS")
        .staticProperty<&Vector3D::yAxis>("Y_AXIS")
        .staticProperty<&Vector3D::zAxis>("Z_AXIS");
});

}  // namespace nme
