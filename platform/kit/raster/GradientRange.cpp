#include "kit/raster/GradientRange.hpp"

#include <cmath>

namespace nme {

namespace {

// Well inside the fixed-point range, leaving room for pixel rounding and stroke widths.
constexpr double kReach = 8192;

double largest(const geom::Box& b) {
    return std::max({std::abs(b.left()), std::abs(b.right()), std::abs(b.top()), std::abs(b.bottom())});
}

bool invertible(const Affine& m) {
    const double det = m.determinant();
    return det != 0 && std::isfinite(det);
}

}  // namespace

bool withinReach(const Gradient& g, const geom::Box& area) {
    return !invertible(g.matrix) || !(largest(g.matrix.inverse().mapBox(area)) > kReach);
}

GradientPlacement placeInRange(const Gradient& g, const geom::Box& area) {
    if (withinReach(g, area)) return {g.matrix, 1};
    geom::Box span = g.matrix.inverse().mapBox(area);
    double dx = 0, dy = 0;
    if (!g.radial) {
        // The colour depends on x alone; x repeats every period.
        dy = -(span.top() + span.bottom()) / 2;
        const double period = g.spread == SpreadMode::Repeat    ? 2 * Gradient::kHalfSize
                              : g.spread == SpreadMode::Reflect ? 4 * Gradient::kHalfSize
                                                                : 0;
        if (period > 0) dx = -std::round((span.left() + span.right()) / 2 / period) * period;
    }
    span = Affine{1, 0, 0, 1, dx, dy}.mapBox(span);
    const double farthest = largest(span);
    const double scale = farthest > kReach && std::isfinite(farthest) ? kReach / farthest : 1;
    // Pattern space q = scale * (p + d), so p = q / scale - d.
    const Affine fromPattern{1 / scale, 0, 0, 1 / scale, -dx, -dy};
    return {fromPattern.followedBy(g.matrix), scale};
}

}  // namespace nme
