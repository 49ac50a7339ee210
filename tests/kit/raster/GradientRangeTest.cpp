/*
 * Checks placeInRange on gradients whose pattern space lies far from the area being filled. The
 * moved matrix must come within reach and give every sampled point the same position along the
 * gradient. Near gradients must keep their placement. along models the spread modes so positions
 * can be compared without drawing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/raster/GradientRange.hpp"

namespace nme {
namespace {

// Where along the gradient a pattern-space x falls, spread applied: 0..1 over the gradient.
double along(double x, double halfSize, SpreadMode spread) {
    // Maps pattern x from -halfSize..halfSize onto 0..1.
    const double t = (x + halfSize) / (2 * halfSize);
    if (spread == SpreadMode::Pad) return std::clamp(t, 0.0, 1.0);
    // Repeat keeps the fraction, so t = 2.3 gives 0.3.
    if (spread == SpreadMode::Repeat) return t - std::floor(t);
    // Reflect folds over a period of 2. For example, t = 1.3 gives 0.7, and t = -0.4 gives u = 1.6
    // and then 0.4.
    const double u = t - 2 * std::floor(t / 2);
    return u <= 1 ? u : 2 - u;
}

TEST(GradientRange, FarAreasMoveIntoReachWithTheSameColours) {
    struct Case {
        Affine matrix;  // the gradient's space to user space
        SpreadMode spread;
        geom::Box area;
    };
    // A matrix scale of 19 * unit makes one gradient, 2 * kHalfSize pattern units, span 19 user
    // units.
    const double unit = 1 / (2 * Gradient::kHalfSize);  // one gradient length per user unit
    const Case cases[] = {
        // A vertical gradient of 19 units, its start 400 units to the right of the shape.
        {Affine{0, -19 * unit, 19 * unit, 0, 400, 13.5}, SpreadMode::Pad, {0, 2, 32, 23}},
        {Affine{2 * unit, 0, 0, 2 * unit, 1, 0}, SpreadMode::Repeat, {40, 2, 76, 23}},
        {Affine{4 * unit, 0, 0, 4 * unit, -498, 0}, SpreadMode::Reflect, {0, 32, 56, 28}},
        {Affine{10 * unit, 0, 0, 10 * unit, -295, 0}, SpreadMode::Pad, {64, 32, 52, 28}},
        {Affine{3 * unit, 3 * unit, -3 * unit, 3 * unit, 0, 0}, SpreadMode::Repeat, {5000, 5000, 100, 100}},
    };
    for (const Case& c : cases) {
        Gradient g;
        g.matrix = c.matrix;
        g.spread = c.spread;
        // Each case must start out of reach, or the test would prove nothing.
        ASSERT_FALSE(withinReach(g, c.area));
        const GradientPlacement placed = placeInRange(g, c.area);
        Gradient moved = g;
        moved.matrix = placed.toUser;
        EXPECT_TRUE(withinReach(moved, c.area));
        const Affine before = g.matrix.inverse(), after = placed.toUser.inverse();
        for (double fx : {0.0, 0.3, 1.0})
            for (double fy : {0.0, 0.7, 1.0}) {
                const double x = c.area.x + fx * c.area.width, y = c.area.y + fy * c.area.height;
                // The moved pattern may be rescaled, so its half size is multiplied by
                // placed.scale. Only x matters, because the position along the gradient depends on
                // pattern x alone.
                EXPECT_NEAR(along(after.mapX(x, y), Gradient::kHalfSize * placed.scale, c.spread),
                            along(before.mapX(x, y), Gradient::kHalfSize, c.spread), 1e-6)
                    << "at " << x << "," << y;
            }
    }
}

TEST(GradientRange, NearAreasKeepTheirPlacement) {
    Gradient g;
    g.matrix = Affine{0.1, 0, 0, 0.1, 50, 50};
    // The centre of the pattern already sits inside the area, so both the scale and the
    // translation stay as given.
    const GradientPlacement placed = placeInRange(g, {0, 0, 100, 100});
    EXPECT_EQ(placed.scale, 1);
    EXPECT_EQ(placed.toUser.tx, 50);
}

}  // namespace
}  // namespace nme
