// The endpoint-to-centre conversion of elliptic arcs, drawn as a polyline.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "svg/PathSegment.hpp"

namespace kestrin::svg {

// Writes the absolute radii back into the segment's own fields, but only when the arc would be
// drawn as a curve; drawArc takes absolute values itself either way.
void ArcSegment::toGfx(gfx::Gfx& gfx, gfx::RenderContext& context) {
    // A drawn arc keeps its radii as drawn, without sign.
    if ((x != x1 || y != y1) && rx != 0 && ry != 0) {
        rx = std::fabs(rx);
        ry = std::fabs(ry);
    }
    drawArc(gfx, context, x1, y1, rx, ry, phi, fA, fS, x, y);
}

void ArcSegment::drawArc(gfx::Gfx& gfx, gfx::RenderContext& context, double x1, double y1, double rx, double ry,
                         double phi, bool fA, bool fS, double x, double y) {
    // Coincident end points draw nothing and return before setLast, so the context's last point
    // does not move.
    if (x == x1 && y == y1) return;
    context.setLast(x, y);
    // A zero radius on either axis skips the curve and leaves only the straight line at the end.
    if (rx != 0 && ry != 0) {
        rx = std::fabs(rx);
        ry = std::fabs(ry);
        const double angle = phi * std::numbers::pi / 180;
        const double sinPhi = std::sin(angle), cosPhi = std::cos(angle);
        const double dx = (x1 - x) / 2, dy = (y1 - y) / 2;
        const double x1p = cosPhi * dx + sinPhi * dy, y1p = -sinPhi * dx + cosPhi * dy;
        // Radii too small to reach the end point grow until they just do.
        double rX = rx, rY = ry;
        // Worked case: x1p = 2, y1p = 0 with radii 1 gives lambda = 4, so both radii double to 2;
        // then q is 0, k is 0 and the centre is the chord's midpoint.
        const double lambda = (x1p * x1p) / (rX * rX) + (y1p * y1p) / (rY * rY);
        if (lambda > 1) {
            rX *= std::sqrt(lambda);
            rY *= std::sqrt(lambda);
        }
        const double rx2 = rX * rX, ry2 = rY * rY;
        const double q = (rx2 * ry2 - ry2 * x1p * x1p - rx2 * y1p * y1p) / (rx2 * y1p * y1p + ry2 * x1p * x1p);
        // A negative q, as when the radii were just grown to reach the end point, is held at 0 so
        // the square root stays defined.
        double k = q < 0 ? 0 : std::sqrt(q);
        // Equal large-arc and sweep flags put the centre on the other side of the chord.
        if (fA == fS) k = -k;
        const double cxp = k * rX * y1p / rY, cyp = -k * rY * x1p / rX;
        const double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x) / 2;
        const double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y) / 2;
        const double theta1 = std::atan2((y1p - cyp) / rY, (x1p - cxp) / rX);
        double dTheta = std::atan2((-y1p - cyp) / rY, (-x1p - cxp) / rX) - theta1;
        // With the sweep flag set the span is made positive, without it negative, each by one full
        // turn.
        if (dTheta < 0 && fS) dTheta += 2 * std::numbers::pi;
        else if (!fS && dTheta > 0) dTheta -= 2 * std::numbers::pi;

        const nme::geom::Affine& m = context.matrix;
        // For a half turn with radii 10 under the identity, 5 × π × √200 ≈ 222.1, which rounds to
        // 222 segments.
        const double steps = std::floor(5 * std::fabs(dTheta) *
                                            std::sqrt((rX * m.a) * (rX * m.a) + (rX * m.b) * (rX * m.b) +
                                                      (rY * m.c) * (rY * m.c) + (rY * m.d) * (rY * m.d)) +
                                        0.5);
        // A step count that is no number draws the straight line alone.
        if (std::isfinite(steps)) {
            const int n = int(std::min(steps, kMaxSteps));
            for (int j = 0; j <= n - 3; ++j) {
                const double theta = theta1 + j * dTheta / n;
                const double ct = std::cos(theta), st = std::sin(theta);
                const double ux = cx + rX * cosPhi * ct - rY * sinPhi * st;
                const double uy = cy + rX * sinPhi * ct + rY * cosPhi * st;
                gfx.lineTo(m.a * ux + m.c * uy + m.tx, m.b * ux + m.d * uy + m.ty);
            }
        }
    }
    gfx.lineTo(context.lastX, context.lastY);
}

}  // namespace kestrin::svg
