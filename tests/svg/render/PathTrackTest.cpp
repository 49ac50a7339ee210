/*
 * Tests render::PathTrack, which measures an nme::PathData along its outline. at(distance) returns
 * the point there and the direction of travel in degrees, with y pointing down. A moveTo jump adds
 * no length, and a distance outside 0..length gives no place. Curves are measured along the curve
 * itself.
 */
#include <gtest/gtest.h>

#include "svg/render/PathTrack.hpp"

namespace kestrin::svg::render {
namespace {

// Two sides of a square, a jump to a second subpath, and a curve.
nme::PathData track() {
    nme::PathData path;
    path.moveTo(0, 0);
    path.lineTo(10, 0);
    path.lineTo(10, 10);
    path.moveTo(50, 50);
    path.lineTo(50, 40);
    return path;
}

TEST(PathTrack, PointsAndDirectionsAlongTheOutline) {
    const PathTrack t(track());
    EXPECT_DOUBLE_EQ(t.length(), 30);  // the jump adds nothing
    struct Case {
        double distance;
        std::optional<nme::geom::Vec2> at;
        double angle;
    } cases[] = {
        {0, nme::geom::Vec2{0, 0}, 0},
        {5, nme::geom::Vec2{5, 0}, 0},
        {15, nme::geom::Vec2{10, 5}, 90},
        {25, nme::geom::Vec2{50, 45}, -90},
        {30, nme::geom::Vec2{50, 40}, -90},
        {-0.5, std::nullopt, 0},
        {30.5, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const std::optional<PathTrack::Place> place = t.at(c.distance);
        ASSERT_EQ(place.has_value(), c.at.has_value()) << c.distance;
        if (!place) continue;
        EXPECT_NEAR(place->at.x, c.at->x, 1e-9) << c.distance;
        EXPECT_NEAR(place->at.y, c.at->y, 1e-9) << c.distance;
        EXPECT_NEAR(place->angle, c.angle, 1e-9) << c.distance;
    }
}

TEST(PathTrack, CurvesAreMeasuredAlongThemAndNothingHasNoPlace) {
    nme::PathData quarter;
    quarter.moveTo(10, 0);
    // A quarter circle of radius 10 as one cubic.
    const double k = 10 * 0.5522847498;
    const double points[6] = {10, k, k, 10, 0, 10};
    quarter.add(nme::PathData::Cubic, points);
    const PathTrack t(quarter);
    EXPECT_NEAR(t.length(), 10 * M_PI / 2, 0.05);
    // Halfway round, from (10, 0) towards (0, 10), the travel direction is (-1, 1), which is
    // atan2(1, -1), or 135 degrees.
    const auto middle = t.at(t.length() / 2);
    ASSERT_TRUE(middle);
    EXPECT_NEAR(middle->angle, 135, 6);  // the tangent halfway round
    // An empty path has no place even at distance 0.
    EXPECT_FALSE(PathTrack(nme::PathData{}).at(0));
}

}  // namespace
}  // namespace kestrin::svg::render
