#pragma once
// Plain value geometry for C++ callers: no allocation, everything inline. The script-visible
// classes (Point, Rectangle, Matrix, ColorTransform) are these values plus reflection.
#include <algorithm>
#include <cmath>

namespace nme::geom {

struct Vec2 {
    double x = 0, y = 0;
    double length() const { return std::sqrt(x * x + y * y); }
};

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool intersects(const Box& o) const {
        return !isEmpty() && !o.isEmpty() && o.x < right() && x < o.right() && o.y < bottom() && y < o.bottom();
    }
    // The overlap, or the empty box at 0,0 when there is none.
    Box intersection(const Box& o) const {
        if (!intersects(o)) return {};
        double l = std::max(x, o.x), t = std::max(y, o.y);
        return {l, t, std::min(right(), o.right()) - l, std::min(bottom(), o.bottom()) - t};
    }
    // The smallest box holding both; an empty side does not count.
    Box united(const Box& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        double l = std::min(x, o.x), t = std::min(y, o.y);
        return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
    }
    // Grows the box to hold the point (an empty box becomes a box of size 0 at the point).
    void include(double px, double py, bool& started) {
        if (!started) {
            x = px;
            y = py;
            width = height = 0;
            started = true;
            return;
        }
        double r = std::max(right(), px), b = std::max(bottom(), py);
        x = std::min(x, px);
        y = std::min(y, py);
        width = r - x;
        height = b - y;
    }
};

// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    double mapX(double x, double y) const { return a * x + c * y + tx; }
    double mapY(double x, double y) const { return b * x + d * y + ty; }
    Vec2 map(double x, double y) const { return {mapX(x, y), mapY(x, y)}; }
    Vec2 mapDelta(double x, double y) const { return {a * x + c * y, b * x + d * y}; }
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    double determinant() const { return a * d - b * c; }

    // This transform followed by `then`.
    Affine followedBy(const Affine& m) const {
        return {a * m.a + b * m.c, a * m.b + b * m.d,          c * m.a + d * m.c,
                c * m.b + d * m.d, tx * m.a + ty * m.c + m.tx, tx * m.b + ty * m.d + m.ty};
    }
    // A singular transform collapses to its negated translation, as scripts expect.
    Affine inverse() const {
        double det = determinant();
        if (det == 0) return {0, 0, 0, 0, -tx, -ty};
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    static Affine box(double sx, double sy, double rotation, double x, double y) {
        double co = std::cos(rotation), si = std::sin(rotation);
        return {sx * co, sy * si, -sx * si, sy * co, x, y};
    }
    // The bounding box of `r` after the transform.
    Box mapBox(const Box& r) const {
        Box out;
        bool started = false;
        const double xs[2] = {r.x, r.x + r.width}, ys[2] = {r.y, r.y + r.height};
        for (double px : xs)
            for (double py : ys) out.include(mapX(px, py), mapY(px, py), started);
        return out;
    }
};

// Per channel: value * multiplier + offset, clamped to 0..255 by whoever applies it.
struct ColorXform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;

    bool isIdentity() const {
        return redMultiplier == 1 && greenMultiplier == 1 && blueMultiplier == 1 && alphaMultiplier == 1 &&
               redOffset == 0 && greenOffset == 0 && blueOffset == 0 && alphaOffset == 0;
    }
    // `inner` applied first, then this one (a parent's transform over its child's).
    ColorXform over(const ColorXform& inner) const {
        return {redMultiplier * inner.redMultiplier,
                greenMultiplier * inner.greenMultiplier,
                blueMultiplier * inner.blueMultiplier,
                alphaMultiplier * inner.alphaMultiplier,
                redOffset + inner.redOffset * redMultiplier,
                greenOffset + inner.greenOffset * greenMultiplier,
                blueOffset + inner.blueOffset * blueMultiplier,
                alphaOffset + inner.alphaOffset * alphaMultiplier};
    }
    static int clampChannel(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : int(v); }
    // Unpremultiplied ARGB in, unpremultiplied ARGB out.
    unsigned applyArgb(unsigned argb) const {
        int a = clampChannel(((argb >> 24) & 255) * alphaMultiplier + alphaOffset);
        int r = clampChannel(((argb >> 16) & 255) * redMultiplier + redOffset);
        int g = clampChannel(((argb >> 8) & 255) * greenMultiplier + greenOffset);
        int bl = clampChannel((argb & 255) * blueMultiplier + blueOffset);
        return unsigned(a) << 24 | unsigned(r) << 16 | unsigned(g) << 8 | unsigned(bl);
    }
};

}  // namespace nme::geom
