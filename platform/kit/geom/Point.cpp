/*
 * Implements the out-of-line Point methods and registers the class as nme.geom.Point. Each method
 * that takes a Point pointer first passes it through nonNull, so a null argument raises error 2007
 * naming the script-side parameter. The registration then binds the fields, methods and static
 * methods to the script class.
 */
#include "kit/geom/Point.hpp"

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

// Builds the message from the parameter name, so "v" gives "Error #2007: Parameter v must be
// non-null.".
void throwNullGeometry(const char* what) {
    rt::throwError(rt::String("Error #2007: Parameter ") + what + " must be non-null.");
}

rt::Ref<Point> Point::add(const Point* v) const {
    const Point& o = nonNull(v, "v");
    return rt::make<Point>(x + o.x, y + o.y);
}

rt::Ref<Point> Point::subtract(const Point* v) const {
    const Point& o = nonNull(v, "v");
    return rt::make<Point>(x - o.x, y - o.y);
}

// Multiplies both coordinates by thickness / len, so (3, 4) with thickness 10 becomes (6, 8). A
// negative thickness also flips the direction.
void Point::normalize(double thickness) {
    double len = length();
    // Returning here avoids dividing by zero, which would turn both coordinates into NaN.
    if (len == 0) return;
    x *= thickness / len;
    y *= thickness / len;
}

void Point::copyFrom(const Point* p) {
    const Point& o = nonNull(p, "sourcePoint");
    x = o.x;
    y = o.y;
}

rt::String Point::toString() const {
    return rt::String("(x=") + rt::numberToString(x) + ", y=" + rt::numberToString(y) + ")";
}

double Point::distance(const Point* a, const Point* b) {
    const Point& p = nonNull(a, "pt1");
    const Point& q = nonNull(b, "pt2");
    return std::hypot(p.x - q.x, p.y - q.y);
}

rt::Ref<Point> Point::interpolate(const Point* a, const Point* b, double f) {
    const Point& p = nonNull(a, "pt1");
    const Point& q = nonNull(b, "pt2");
    // Computed as b + f * (a - b): with a = (10, 0), b = (0, 0) and f = 0.25 the result is (2.5,
    // 0).
    return rt::make<Point>(q.x + f * (p.x - q.x), q.y + f * (p.y - q.y));
}

rt::Ref<Point> Point::polar(double len, double angle) {
    // The angle is in radians, as std::cos and std::sin take it, so polar(2, pi / 2) gives about
    // (0, 2).
    return rt::make<Point>(len * std::cos(angle), len * std::sin(angle));
}

RT_REGISTER(Point, "nme.geom.Point", [](rt::ClassBuilder<Point>& b) {
    b.constructor("x: Float = 0, y: Float = 0",
                  [](rt::Args a) -> rt::Dynamic {
                      return rt::Dynamic(rt::make<Point>(rt::arg(a, 0).asFloat(), rt::arg(a, 1).asFloat()));
                  })
        .field<&Point::x>("x")
        .field<&Point::y>("y")
        .property<&Point::get_length>("length")
        .method<&Point::add>("add(v)")
        .method<&Point::subtract>("subtract(v)")
        .method<&Point::clone>("clone")
        .method<&Point::equals>("equals(toCompare)")
        .method<&Point::normalize>("normalize(thickness)")
        .method<&Point::offset>("offset(dx, dy)")
        .method<&Point::setTo>("setTo(x, y)")
        .method<&Point::copyFrom>("copyFrom(sourcePoint)")
        .method<&Point::toString>("toString")
        .staticMethod<&Point::distance>("distance(pt1, pt2)")
        .staticMethod<&Point::interpolate>("interpolate(pt1, pt2, f)")
        .staticMethod<&Point::polar>("polar(len, angle)");
});

}  // namespace nme
