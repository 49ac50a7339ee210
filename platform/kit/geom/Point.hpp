#pragma once
// nme.geom.Point: a 2D point or vector.
#include "kit/geom/GeomMath.hpp"
#include "runtime/core/Object.hpp"

namespace nme {

class Point : public rt::Object, public geom::Vec2 {
    RT_CLASS(Point)
public:
    Point(double x = 0, double y = 0) : geom::Vec2{x, y} {}
    explicit Point(const geom::Vec2& v) : geom::Vec2(v) {}

    double get_length() const { return length(); }
    rt::Ref<Point> add(const Point* v) const;
    rt::Ref<Point> subtract(const Point* v) const;
    rt::Ref<Point> clone() const { return rt::make<Point>(x, y); }
    bool equals(const Point* p) const { return p && p->x == x && p->y == y; }
    // Scales the vector to the given length (a zero vector stays zero).
    void normalize(double thickness);
    void offset(double dx, double dy) {
        x += dx;
        y += dy;
    }
    void setTo(double nx, double ny) {
        x = nx;
        y = ny;
    }
    void copyFrom(const Point* p);
    rt::String toString() const override;

    static double distance(const Point* a, const Point* b);
    // f = 1 gives a, f = 0 gives b.
    static rt::Ref<Point> interpolate(const Point* a, const Point* b, double f);
    static rt::Ref<Point> polar(double len, double angle);
};

// A required geometry argument that came as null: a clear error instead of a crash.
[[noreturn]] void throwNullGeometry(const char* what);
template <class T>
const T& nonNull(const T* p, const char* what) {
    if (!p) throwNullGeometry(what);
    return *p;
}

}  // namespace nme
