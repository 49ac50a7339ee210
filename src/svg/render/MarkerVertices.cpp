#include "svg/render/MarkerVertices.hpp"

#include <algorithm>
#include <cmath>

namespace kestrin::svg::render {

using nme::geom::Vec2;

namespace {

Vec2 minus(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
bool isZero(Vec2 v) { return !(v.x != 0 || v.y != 0); }

// The first of the directions that is not zero (the last when all are).
Vec2 firstNonZero(std::initializer_list<Vec2> directions) {
    for (Vec2 d : directions)
        if (!isZero(d)) return d;
    return *(directions.end() - 1);
}

double degrees(Vec2 d) { return std::atan2(d.y, d.x) * 180 / M_PI; }

// The directions at the start and end of an elliptical arc (the endpoint form converted to
// the centre form); a line's where a radius is zero.
std::pair<Vec2, Vec2> arcDirections(const double* n, bool large, bool sweep) {
    const Vec2 from{n[0], n[1]}, to{n[5], n[6]};
    double rx = std::abs(n[2]), ry = std::abs(n[3]);
    if (!(rx > 0 && ry > 0)) return {minus(to, from), minus(to, from)};
    const double phi = n[4] * M_PI / 180, c = std::cos(phi), s = std::sin(phi);
    const double hx = (from.x - to.x) / 2, hy = (from.y - to.y) / 2;
    const double x1 = c * hx + s * hy, y1 = -s * hx + c * hy;
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) rx *= std::sqrt(lambda), ry *= std::sqrt(lambda);
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    if (large == sweep) k = -k;
    const double cx = k * rx * y1 / ry, cy = -k * ry * x1 / rx;
    const double t1 = std::atan2((y1 - cy) / ry, (x1 - cx) / rx);
    const double t2 = std::atan2((-y1 - cy) / ry, (-x1 - cx) / rx);
    // The ellipse's tangent at parameter t, turned by phi, pointing the way the arc sweeps.
    auto tangent = [&](double t) {
        const double dx = -rx * std::sin(t), dy = ry * std::cos(t), sign = sweep ? 1 : -1;
        return Vec2{sign * (c * dx - s * dy), sign * (s * dx + c * dy)};
    };
    return {tangent(t1), tangent(t2)};
}

}  // namespace

void MarkerVertices::step(uint8_t kind, const double* n) {
    const Vec2 pen = points_.empty() ? Vec2{0, 0} : points_.back().at;
    switch (kind) {
        case PathSteps::MoveStep:
            points_.push_back({{n[0], n[1]}});
            subpathStart_ = points_.size() - 1;
            return;
        case PathSteps::LineStep:
        case PathSteps::CloseStep: {
            const Vec2 end{n[0], n[1]}, d = minus(end, pen);
            segmentTo(end, d, d);
            if (kind == PathSteps::CloseStep && subpathStart_ < points_.size() - 1) {
                // A closed subpath joins at its start: the closing vertex leaves as the first segment
                // does, and the start is reached by the closing segment.
                Point& start = points_[subpathStart_];
                Point& close = points_.back();
                if (!close.in) close.in = start.in;
                close.out = start.out;
                start.in = close.in;
            }
            return;
        }
        case PathSteps::QuadraticStep: {
            const Vec2 c{n[0], n[1]}, end{n[2], n[3]};
            segmentTo(end, firstNonZero({minus(c, pen), minus(end, pen)}),
                      firstNonZero({minus(end, c), minus(end, pen)}));
            return;
        }
        case PathSteps::CubicStep: {
            const Vec2 c1{n[0], n[1]}, c2{n[2], n[3]}, end{n[4], n[5]};
            segmentTo(end, firstNonZero({minus(c1, pen), minus(c2, pen), minus(end, pen)}),
                      firstNonZero({minus(end, c2), minus(end, c1), minus(end, pen)}));
            return;
        }
        default: {
            auto [start, end] = arcDirections(n, PathSteps::arcLarge(kind), PathSteps::arcSweep(kind));
            segmentTo({n[5], n[6]}, start, end);
            return;
        }
    }
}

void MarkerVertices::segmentTo(Vec2 end, Vec2 startDirection, Vec2 endDirection) {
    if (points_.empty()) points_.push_back({{0, 0}});
    Point& from = points_.back();
    // A segment of no length has no direction: the vertices keep those of their other segments.
    if (!isZero(startDirection) && !from.out) from.out = startDirection;
    Point next{end};
    if (!isZero(endDirection)) next.in = endDirection;
    else next.in = from.in;
    points_.push_back(next);
}

std::vector<MarkerVertices::Vertex> MarkerVertices::vertices() const {
    std::vector<Vertex> out;
    out.reserve(points_.size());
    for (const Point& p : points_) {
        double angle = 0;
        if (p.in && p.out) {
            // Halfway between, the short way round.
            const double a = degrees(*p.in), b = degrees(*p.out);
            double turn = b - a;
            if (turn > 180) turn -= 360;
            if (turn < -180) turn += 360;
            angle = a + turn / 2;
        } else if (p.in || p.out) {
            angle = degrees(p.in ? *p.in : *p.out);
        }
        out.push_back({p.at, angle});
    }
    return out;
}

}  // namespace kestrin::svg::render
