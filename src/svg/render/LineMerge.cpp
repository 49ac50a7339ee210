/*
 * Passes drawing calls on to a target, holding lineTo points back in run_ while every held point
 * stays within kTolerance of the line from the pen to the newest point. flush sends only the
 * newest point and drops the ones between. Every call that is not a line flushes first, so the
 * target receives calls in their order.
 */
#include "svg/render/LineMerge.hpp"

#include <algorithm>
#include <cmath>

namespace kestrin::svg::render {

namespace {
double squaredDistanceToSegment(const nme::geom::Vec2& p, const nme::geom::Vec2& a, const nme::geom::Vec2& b) {
    double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    // t is the projection onto the segment, clamped to its ends. A segment of zero length is
    // measured from a.
    double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
    double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return ex * ex + ey * ey;
}
}  // namespace

void LineMerge::flush() {
    if (run_.empty()) return;
    // The pen moves to the point that was sent, so the next run is measured from it.
    pen_ = run_.back();
    target_.lineTo(pen_.x, pen_.y);
    run_.clear();
}

bool LineMerge::near(const nme::geom::Vec2& to) const {
    for (const nme::geom::Vec2& p : run_)
        if (!(squaredDistanceToSegment(p, pen_, to) <= kTolerance * kTolerance)) return false;
    return true;
}

void LineMerge::moveTo(double x, double y) {
    flush();
    target_.moveTo(x, y);
    pen_ = {x, y};
    havePen_ = true;
}

void LineMerge::lineTo(double x, double y) {
    nme::geom::Vec2 to{x, y};
    // With no pen, or a non-finite point, the call goes straight through. The pen counts as set
    // only when the point is finite.
    if (!havePen_ || !std::isfinite(x) || !std::isfinite(y)) {
        flush();
        target_.lineTo(x, y);
        pen_ = to;
        havePen_ = std::isfinite(x) && std::isfinite(y);
        return;
    }
    // For example, with 32 points held, the next point flushes them first, even if it is collinear
    // with them.
    if (!run_.empty() && (run_.size() >= kMaxRun || !near(to))) flush();
    run_.push_back(to);
}

void LineMerge::curveTo(double cx, double cy, double x, double y) {
    flush();
    target_.curveTo(cx, cy, x, y);
    pen_ = {x, y};
    havePen_ = true;
}

void LineMerge::cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    flush();
    target_.cubicTo(c1x, c1y, c2x, c2y, x, y);
    pen_ = {x, y};
    havePen_ = true;
}

void LineMerge::closePath() {
    flush();
    target_.closePath();
}

}  // namespace kestrin::svg::render
