#include <gtest/gtest.h>

#include "svg/PathParser.hpp"
#include "svg/render/MarkerVertices.hpp"

namespace kestrin::svg::render {
namespace {

std::vector<MarkerVertices::Vertex> verticesOf(const char* d) {
    MarkerVertices vertices;
    PathParser::parseInto(rt::String(d), false, vertices);
    return vertices.vertices();
}

TEST(MarkerVertices, AnglesFollowThePathAndBisectAtCorners) {
    struct Case {
        const char* d;
        std::vector<double> angles;
    } cases[] = {
        {"M0 0 L10 0 L10 10", {0, 45, 90}},
        {"M0 0 L10 0 L0 0", {0, 90, 180}},  // a turn back halves to a right angle
        {"M0 0 A10 10 0 0 1 20 0", {-90, 90}},  // half a circle over the top
        {"M0 0 A10 10 0 0 0 20 0", {90, -90}},  // and under it
        {"M0 0 A1 1 0 0 1 20 0", {-90, 90}},  // radii too small grow to fit
        {"M0 0 Q10 0 10 10", {0, 90}},
        {"M0 0 C0 0 10 0 10 10", {0, 90}},  // a control point on the start
        {"M0 0 H10 V10 Z", {-67.5, 45, 157.5, -67.5}},  // a closed subpath joins at its start
        {"M0 0 L0 0 L10 0", {0, 0, 0}},  // no length: no direction of its own
        {"M0 0 L10 0 M20 10 L20 20", {0, 0, 90, 90}},
    };
    for (const Case& c : cases) {
        std::vector<MarkerVertices::Vertex> found = verticesOf(c.d);
        ASSERT_EQ(found.size(), c.angles.size()) << c.d;
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i].angle, c.angles[i], 1e-9) << c.d << " vertex " << i;
    }
}

TEST(MarkerVertices, VerticesLieAtTheSegmentEnds) {
    std::vector<MarkerVertices::Vertex> found = verticesOf("M1 2 l3 4 a5 5 0 0 1 10 0 z");
    ASSERT_EQ(found.size(), 4u);
    EXPECT_DOUBLE_EQ(found[1].at.x, 4);
    EXPECT_DOUBLE_EQ(found[1].at.y, 6);
    EXPECT_DOUBLE_EQ(found[2].at.x, 14);
    EXPECT_DOUBLE_EQ(found[3].at.x, 1);
    EXPECT_DOUBLE_EQ(found[3].at.y, 2);
}

}  // namespace
}  // namespace kestrin::svg::render
