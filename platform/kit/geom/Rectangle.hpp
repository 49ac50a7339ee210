/*
 * Declares Rectangle, a script-visible object layered over the geom::Box value type that holds x,
 * y, width and height. Inline accessors derive right and bottom from the origin and size. Each
 * edge setter moves one edge while the opposite edge stays put. The corner and size getters return
 * new Point objects built from the fields, so changing a returned Point leaves the rectangle as it
 * was.
 */
#pragma once
// nme.geom.Rectangle: an axis-aligned rectangle by its top-left corner and size.
#include "kit/geom/Point.hpp"

namespace nme {

class Rectangle : public rt::Object, public geom::Box {
    RT_CLASS(Rectangle)
public:
    Rectangle(double x = 0, double y = 0, double width = 0, double height = 0) : geom::Box{x, y, width, height} {}
    explicit Rectangle(const geom::Box& b) : geom::Box(b) {}

    double get_left() const { return x; }
    void set_left(double v) {
        // Width shrinks by however far the left edge moves, so right stays: (0, 0, 10, 10) with
        // left 4 gives x 4 and width 6.
        width -= v - x;
        x = v;
    }
    double get_right() const { return x + width; }
    // Only width changes; a value left of x gives a negative width.
    void set_right(double v) { width = v - x; }
    double get_top() const { return y; }
    void set_top(double v) {
        // Same rule as set_left for the vertical axis: height absorbs the move so bottom stays
        // fixed.
        height -= v - y;
        y = v;
    }
    double get_bottom() const { return y + height; }
    void set_bottom(double v) { height = v - y; }
    rt::Ref<Point> get_topLeft() const { return rt::make<Point>(x, y); }
    void set_topLeft(const Point* p);
    rt::Ref<Point> get_bottomRight() const { return rt::make<Point>(x + width, y + height); }
    void set_bottomRight(const Point* p);
    rt::Ref<Point> get_size() const { return rt::make<Point>(width, height); }
    void set_size(const Point* p);

    rt::Ref<Rectangle> clone() const { return rt::make<Rectangle>(x, y, width, height); }
    bool containsPoint(const Point* p) const;
    bool containsRect(const Rectangle* r) const;
    bool equals(const Rectangle* r) const;
    void inflate(double dx, double dy) {
        x -= dx;
        // Both sides move outward by dx, so width grows by 2 * dx; a negative dx shrinks the
        // rectangle and can drive width below zero.
        width += 2 * dx;
        y -= dy;
        height += 2 * dy;
    }
    void inflatePoint(const Point* p);
    rt::Ref<Rectangle> intersection(const Rectangle* r) const;
    bool intersectsRect(const Rectangle* r) const;
    void offset(double dx, double dy) {
        x += dx;
        y += dy;
    }
    void offsetPoint(const Point* p);
    void setEmpty() { x = y = width = height = 0; }
    rt::Ref<Rectangle> unionRect(const Rectangle* r) const;
    void setTo(double nx, double ny, double w, double h) {
        x = nx;
        y = ny;
        width = w;
        height = h;
    }
    void copyFrom(const Rectangle* r);
    // The bounds of this rectangle after the matrix.
    rt::Ref<Rectangle> transform(const class Matrix* m) const;
    rt::String toString() const override;
};

}  // namespace nme
