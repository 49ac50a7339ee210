/*
 * Finds a shape's bounding box by having it draw its outline into a Gfx that only records extents.
 * Every pen stop counts, and a quadratic also adds the point at each axis extreme inside the
 * curve. With no finite point the result is null.
 */
#include "svg/render/ShapeBounds.hpp"

#include <algorithm>

namespace kestrin::svg::render {

namespace {

class BoundsGfx : public gfx::Gfx {
public:
    bool geometryOnly() override { return true; }
    void moveTo(double x, double y) override { add(x, y); }
    void lineTo(double x, double y) override { add(x, y); }
    void curveTo(double cx, double cy, double x, double y) override {
        // A quadratic's extreme on each axis lies where its derivative is zero.
        auto extreme = [](double p0, double c, double p1) -> std::optional<double> {
            // For p0=0, c=10, p1=0: d is -20 and t is 0.5, so at() gives 5, above both end points.
            double d = p0 - 2 * c + p1;
            // A zero d means the curve's coordinate changes linearly, so it has no interior
            // turning point.
            if (d == 0) return std::nullopt;
            double t = (p0 - c) / d;
            // A t at or outside 0..1 means the extreme is an end point, which is already counted;
            // the negated test also rejects NaN.
            if (!(t > 0 && t < 1)) return std::nullopt;
            return t;
        };
        auto at = [](double p0, double c, double p1, double t) {
            return (1 - t) * (1 - t) * p0 + 2 * (1 - t) * t * c + t * t * p1;
        };
        // pen still holds the curve's start point here, because only add() moves it.
        for (std::optional<double> t : {extreme(pen.x, cx, x), extreme(pen.y, cy, y)})
            if (t) addPoint(at(pen.x, cx, x, *t), at(pen.y, cy, y, *t));
        add(x, y);
    }

    std::optional<nme::geom::Box> box() const {
        if (!any) return std::nullopt;
        return nme::geom::Box{minX, minY, maxX - minX, maxY - minY};
    }

private:
    void add(double x, double y) {
        addPoint(x, y);
        pen = {x, y};
    }
    void addPoint(double x, double y) {
        // Non-finite coordinates are skipped so that they cannot spoil the box.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        // The first finite point seeds both the minimum and the maximum.
        minX = any ? std::min(minX, x) : x;
        minY = any ? std::min(minY, y) : y;
        maxX = any ? std::max(maxX, x) : x;
        maxY = any ? std::max(maxY, y) : y;
        any = true;
    }

    nme::geom::Vec2 pen;
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

}  // namespace

std::optional<nme::geom::Box> shapeBounds(element::PathBase& shape) {
    BoundsGfx bounds;
    // The identity transform keeps the box in the shape's own coordinates.
    gfx::RenderContext context{nme::geom::Affine{}};
    shape.drawOutline(bounds, context);
    return bounds.box();
}

}  // namespace kestrin::svg::render
