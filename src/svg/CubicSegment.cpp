/*
 * Draws cubic Bézier segments, either whole on targets that take cubics or as four quadratics
 * otherwise, and offers the same split as numbers or as QuadraticSegment objects. subdivide is the
 * only approximation, shared by drawing and both conversions. drawCubic reads its start from the
 * context's last point and maps the controls through the context, so it must run after the
 * previous segment has set that point.
 */
#include <array>

#include "svg/PathSegment.hpp"

namespace kestrin::svg {

namespace {

struct Point {
    double x, y;
};

Point lerp(Point a, Point b, double t) {
    return {CubicSegment::Interp(a.x, b.x, t), CubicSegment::Interp(a.y, b.y, t)};
}
Point mid(Point a, Point b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

// Four quadratic curves (control point, end point) through the cubic p0..p3.
std::array<std::pair<Point, Point>, 4> subdivide(Point p0, Point p1, Point p2, Point p3) {
    Point pa = lerp(p0, p1, 0.375), pb = lerp(p0, p1, 0.75);
    Point pc = lerp(p3, p2, 0.75), pe = lerp(p3, p2, 0.375);
    // One sixteenth of the chord from p0 to p3, subtracted from pd and added to pf to move the two
    // middle controls apart along the chord.
    Point d{(p3.x - p0.x) * 0.0625, (p3.y - p0.y) * 0.0625};
    Point pd = lerp(pb, pc, 0.375), pf = lerp(pc, pb, 0.375);
    pd = {pd.x - d.x, pd.y - d.y};
    pf = {pf.x + d.x, pf.y + d.y};
    // Each of the first three quadratics ends at the midpoint of its own control and the next one,
    // so the joins are smooth; the last ends exactly on p3.
    return {{{pa, mid(pa, pd)}, {pd, mid(pb, pc)}, {pf, mid(pf, pe)}, {pe, p3}}};
}

}  // namespace

void CubicSegment::toGfx(gfx::Gfx& gfx, gfx::RenderContext& context) {
    drawCubic(gfx, context, cx1, cy1, cx2, cy2, x, y);
}

void CubicSegment::drawCubic(gfx::Gfx& gfx, gfx::RenderContext& context, double cx1, double cy1, double cx2, double cy2,
                             double x, double y) {
    // The start is already in target coordinates and is not transformed again, unlike the two
    // controls.
    Point p0{context.lastX, context.lastY};
    Point p1{context.transX(cx1, cy1), context.transY(cx1, cy1)};
    Point p2{context.transX(cx2, cy2), context.transY(cx2, cy2)};
    // The end point is stored first, so both branches below read it back as the context's lastX
    // and lastY, and the next segment starts there.
    context.setLast(x, y);
    // A cubic with far-flung controls is poorly followed by a few quadratics: targets that
    // take cubics get it whole.
    if (gfx.takesCubics()) return gfx.cubicTo(p1.x, p1.y, p2.x, p2.y, context.lastX, context.lastY);
    for (auto [control, end] : subdivide(p0, p1, p2, {context.lastX, context.lastY}))
        gfx.curveTo(control.x, control.y, end.x, end.y);
}

// A segment holds only its controls and end, so the start point must be given; the quadratics stay
// in the segment's own coordinates, untransformed.
std::vector<rt::Ref<QuadraticSegment>> CubicSegment::toQuadratics(double px, double py) const {
    std::vector<rt::Ref<QuadraticSegment>> out;
    for (const auto& q : quadraticsOf(px, py, cx1, cy1, cx2, cy2, x, y))
        out.push_back(rt::make<QuadraticSegment>(q[0], q[1], q[2], q[3]));
    return out;
}

CubicSegment::Quadratics CubicSegment::quadraticsOf(double px, double py, double cx1, double cy1, double cx2,
                                                    double cy2, double x, double y) {
    Quadratics out;
    size_t i = 0;
    // The four pieces fill the fixed-size array in order along the curve.
    for (auto [control, end] : subdivide({px, py}, {cx1, cy1}, {cx2, cy2}, {x, y}))
        out[i++] = {control.x, control.y, end.x, end.y};
    return out;
}

}  // namespace kestrin::svg
