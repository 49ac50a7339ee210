/*
 * Tests render::LineMerge, which forwards drawing calls to a target and holds back each lineTo
 * until the next call shows whether it turns. A point that stays within a small tolerance of the
 * line it lies on is dropped; a corner, a turn back or a visible bend is sent on. RecordingGfx
 * writes every call it receives as a string, so each test compares the sequence that reaches the
 * target. A held point leaves either when another kind of call arrives or when the merge is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../RecordingGfx.hpp"
#include "svg/render/LineMerge.hpp"

namespace kestrin::svg::test {
namespace {

// The inner block ends the merge's life before calls is read. The expected lists end on the last
// point, which only the merge's destruction sends.
std::vector<std::string> merged(const std::vector<std::pair<double, double>>& lines) {
    RecordingGfx target;
    {
        render::LineMerge merge(target);
        merge.moveTo(0, 0);
        for (auto [x, y] : lines) merge.lineTo(x, y);
    }
    return target.calls;
}

TEST(LineMerge, KeepsCornersAndTurnsAndDropsPointsOnTheLine) {
    struct Case {
        std::vector<std::pair<double, double>> lines;
        std::vector<std::string> calls;
    };
    // 0.01 off the line at x 2 is dropped; the same point 0.1 off is kept as a bend. Going 10 then
    // 5 along one line still counts as a turn.
    const Case cases[] = {
        {{{1, 0}, {2, 0.01}, {3, 0}}, {"moveTo(0,0)", "lineTo(3,0)"}},
        {{{1, 0}, {2, 0}, {2, 1}}, {"moveTo(0,0)", "lineTo(2,0)", "lineTo(2,1)"}},
        {{{10, 0}, {5, 0}}, {"moveTo(0,0)", "lineTo(10,0)", "lineTo(5,0)"}},  // going back is a turn
        {{{1, 0}, {2, 0.1}}, {"moveTo(0,0)", "lineTo(1,0)", "lineTo(2,0.1)"}},
        {{}, {"moveTo(0,0)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(merged(c.lines), c.calls);
}

TEST(LineMerge, AnArcPolylineShrinksWithinTheTolerance) {
    std::vector<std::pair<double, double>> arc;
    for (int i = 1; i <= 400; ++i) {
        // The last step reaches a little short of pi, yet the final point must still arrive
        // exactly as given.
        double a = i * 3.14159 / 400;  // half a circle of radius 20 in 400 steps
        arc.emplace_back(20 - 20 * std::cos(a), 20 * std::sin(a));
    }
    std::vector<std::string> calls = merged(arc);
    EXPECT_LT(calls.size(), 100u);
    char last[64];
    // The expected string uses 15 significant digits, so it matches the recorded call exactly.
    std::snprintf(last, sizeof last, "lineTo(%.15g,%.15g)", arc.back().first, arc.back().second);
    EXPECT_EQ(calls.back(), last);  // the end point always arrives
}

// A curveTo and a moveTo each send the held lineTo(1,0) and lineTo(4,0) before themselves, so the
// order is kept.
TEST(LineMerge, OtherCallsSendTheHeldPointFirst) {
    RecordingGfx target;
    render::LineMerge merge(target);
    merge.moveTo(0, 0);
    merge.lineTo(1, 0);
    merge.curveTo(2, 1, 3, 0);
    merge.lineTo(4, 0);
    merge.moveTo(9, 9);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"moveTo(0,0)", "lineTo(1,0)", "curveTo(2,1,3,0)", "lineTo(4,0)",
                                                      "moveTo(9,9)"}));
}

}  // namespace
}  // namespace kestrin::svg::test
