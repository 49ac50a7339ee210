/*
 * Tests of the SVG path parser: the segments path text yields, its error messages, the segment
 * limit, and conversion of cubics to quadratics. They also check that three drawing routes emit
 * identical graphics calls: segment objects, drawing while parsing, and recorded steps. The routes
 * are checked under a skewed transform, and step counts are checked against both. describe turns
 * each segment into a letter and its numbers, so whole paths compare as short strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/Error.hpp"
#include "svg/PathParser.hpp"
#include "svg/RecordingGfx.hpp"

namespace kestrin::svg {
namespace {

// One segment as text: its type letter and its numbers.
std::string describe(const PathSegment& s) {
    // Room for nine %g numbers with commas, the most any segment prints.
    char buf[160];
    switch (s.getType()) {
        case PathSegment::MOVE:
            std::snprintf(buf, sizeof buf, "M%g,%g", s.x, s.y);
            break;
        case PathSegment::DRAW:
            std::snprintf(buf, sizeof buf, "L%g,%g", s.x, s.y);
            break;
        case PathSegment::CURVE: {
            auto& q = static_cast<const QuadraticSegment&>(s);
            std::snprintf(buf, sizeof buf, "Q%g,%g,%g,%g", q.cx, q.cy, q.x, q.y);
            break;
        }
        case PathSegment::CUBIC: {
            auto& c = static_cast<const CubicSegment&>(s);
            std::snprintf(buf, sizeof buf, "C%g,%g,%g,%g,%g,%g", c.cx1, c.cy1, c.cx2, c.cy2, c.x, c.y);
            break;
        }
        // Any type not handled above is printed as an arc, starting with its start point x1,y1.
        default: {
            auto& a = static_cast<const ArcSegment&>(s);
            std::snprintf(buf, sizeof buf, "A%g,%g,%g,%g,%g,%d,%d,%g,%g", a.x1, a.y1, a.rx, a.ry, a.phi, a.fA, a.fS,
                          a.x, a.y);
        }
    }
    return buf;
}

// Joins the described segments with spaces. convert asks the parser to split cubics into
// quadratics.
std::string parsed(const char* text, bool convert = false) {
    PathParser parser;
    std::string out;
    for (auto& s : parser.parse(text, convert)) out += (out.empty() ? "" : " ") + describe(*s);
    return out;
}

// Returns the thrown message, or an empty string when the text parses.
std::string failure(const char* text) {
    try {
        PathParser().parse(text, false);
    } catch (const rt::Thrown& e) {
        return rt::toString(e.value()).str();
    }
    return "";
}

// Numbers before any command are ignored. Extra pairs after M or m continue as lines, and an odd
// leftover number is dropped. Z closes with a line to the subpath start and ignores any numbers
// after it.
TEST(PathParser, Commands) {
    struct Case {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"", ""},
        {" ,\n\t", ""},
        {"1 2 3", ""},
        {"M10 20 30 40", "M10,20 L30,40"},
        {"m10 20 5 5", "M10,20 L15,25"},
        {"M 10 20 30", "M10,20"},
        {"M1,2Z 5 6", "M1,2 L1,2"},
        {"m 5 5", "M5,5"},
        {"l 3 4", "L3,4"},
        {"M0 0 Q10 10 20 0 T40 0", "M0,0 Q10,10,20,0 Q30,-10,40,0"},
        {"M0 0 L10 10 S20 0 30 0", "M0,0 L10,10 C10,10,20,0,30,0"},
        {"M0 0 C1 2 3 4 5 6 s1 1 2 2", "M0,0 C1,2,3,4,5,6 C7,8,6,7,7,8"},
        {"M0 0 H10 V20 h-5 v-5", "M0,0 L10,0 L10,20 L5,20 L5,15"},
        {"M0 0 q1 1 2 0 t2 0", "M0,0 Q1,1,2,0 Q3,-1,4,0"},
        {"M1e 2", "M1,2"},
        {"M1.5.5", "M1.5,0.5"},
        {"M1e-3 10-20", "M0.001,10"},  // the lone -20 of a repetition is dropped
        {"M0 0 A10 10 0 1 0 20 0", "M0,0 A0,0,10,10,0,1,0,20,0"},
        {"M5 5 a1 2 3 4 -1 6 7", "M5,5 A5,5,1,2,3,1,1,11,12"},
        {"m1 1 z m2 2 Z", "M1,1 L1,1 M3,3 L3,3"},
        {"M0 0a5 5 0 1120 0", "M0,0 A0,0,5,5,0,1,1,20,0"},  // flags need no separators
        {"M0 0a5 5 0 0 110 0", "M0,0 A0,0,5,5,0,0,1,10,0"},
        {"M1e999 -1e-999", "Minf,-0"},  // past a double's range: as strtod reads it
        {"M+.5-.5", "M0.5,-0.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.want) << c.text;
    // A dot or sign with no digits after it reads as NaN.
    EXPECT_TRUE(parsed("M. 1").find("nan") != std::string::npos);
    EXPECT_TRUE(parsed("M- 1").find("nan") != std::string::npos);
}

// Errors give how many numbers were read out of how many the command needs, and quote the text
// from the failing point on, bytes as they are.
TEST(PathParser, Errors) {
    EXPECT_EQ(failure("M 10"), "Unfinished command (1/2) near 'M 10'");
    EXPECT_EQ(failure("M0 0 L10 0 L"), "Unfinished command (0/2) near 'L'");
    EXPECT_EQ(failure("M0 0 #1"), "failed parsing path near '#1'");
    EXPECT_EQ(failure("M0 0 \xc3\xa9"), "failed parsing path near '\xc3\xa9'");
    // A C string stops at its NUL, so only "M0 0" is parsed. An rt::String with a length keeps the
    // NUL, which then fails to parse.
    EXPECT_EQ(failure(std::string("M0 0\0 1", 8).c_str()), "");  // a C text ends at its NUL
    try {
        PathParser().parse(rt::String("M0 0\0", 5), false);
        FAIL();
    } catch (const rt::Thrown& e) {
        EXPECT_EQ(rt::toString(e.value()).str().substr(0, 26), "failed parsing path near '");
    }
}

// The M plus kMaxSegments line pairs is one segment over the limit. The broken tail is quoted in
// shortened form, keeping the message under 300 characters.
TEST(PathParser, LongPathDataIsRefusedAndQuotedShort) {
    std::string many = "M0 0";
    for (size_t i = 0; i < PathParser::kMaxSegments; ++i) many += " 1 1";
    EXPECT_EQ(failure(many.c_str()), "path data has more than 1000000 segments");
    std::string broken = "M0 0 #" + std::string(100000, '1');
    EXPECT_LT(failure(broken.c_str()).size(), 300u);
}

TEST(PathParser, CubicsConvertToQuadratics) {
    PathParser parser;
    // The parse yields a move plus the four quadratics from the cubic (0,0),(0,10),(10,10),(10,0).
    auto segments = parser.parse("M0 0 C0 10 10 10 10 0", true);
    EXPECT_EQ(parsed("M0 0 C0 10 10 10 10 0", true),
              "M0,0 Q0,3.75,1.5625,5.625 Q3.125,7.5,5,7.5 Q6.875,7.5,8.4375,5.625 Q10,3.75,10,0");
    EXPECT_EQ(segments.size(), 5u);
    // prev keeps the cubic itself, not its last quadratic.
    EXPECT_EQ(parser.prev->getType(), PathSegment::CUBIC);
    // A smooth curve after a converted cubic still reflects the cubic's own control point.
    std::string want;
    // S reflects the cubic's second control point (10,10) through (10,0), giving (10,-10). The
    // expected tail converts that cubic from (10,0).
    for (auto& q : CubicSegment(10, -10, 20, 0, 20, 0).toQuadratics(10, 0)) want += " " + describe(*q);
    std::string all = parsed("M0 0 C0 10 10 10 10 0 S20 0 20 0", true);
    EXPECT_EQ(all.substr(all.size() - want.size()), want);
}

// A second parse starts again at the origin: l 3 4 goes to (3,4), not from (1,1), and z returns to
// (0,0).
TEST(PathParser, CallsDoNotInfluenceEachOther) {
    PathParser parser;
    parser.parse("M5 5 L1 1", false);
    auto second = parser.parse("l 3 4 z", false);
    EXPECT_EQ(describe(*second[0]), "L3,4");
    EXPECT_EQ(describe(*second[1]), "L0,0");
    // An unknown command letter yields no segment. commandArgs also classifies the exponent letter
    // and the newline character.
    EXPECT_EQ(parser.createCommand('X', {}), nullptr);
    EXPECT_EQ(PathParser::commandArgs('a'), 7);
    EXPECT_EQ(PathParser::commandArgs('e'), PathParser::FLOAT_EXP);
    EXPECT_EQ(PathParser::commandArgs(10), PathParser::SEPARATOR);
}

// What path data draws, closes included, through one of three routes.
struct Drawing : test::RecordingGfx {
    void closePath() override { calls.push_back("closePath"); }
};

std::vector<std::string> drawnSegments(const char* text, bool convert, gfx::RenderContext context) {
    Drawing out;
    for (auto& s : PathParser().parse(text, convert)) s->toGfx(out, context);
    return out.calls;
}

// limit caps how many steps are drawn, with SIZE_MAX meaning all of them.
std::vector<std::string> drawnAsParsed(const char* text, bool convert, gfx::RenderContext context,
                                       size_t limit = SIZE_MAX) {
    Drawing out;
    StepDrawing drawing(out, context);
    PathParser::parseInto(text, convert, drawing, limit);
    return out.calls;
}

// Records the steps first and draws them afterwards.
std::vector<std::string> drawnFromSteps(const char* text, bool convert, gfx::RenderContext context) {
    Drawing out;
    PathSteps steps;
    PathParser::parseInto(text, convert, steps);
    steps.draw(out, context);
    return out.calls;
}

TEST(PathParser, StepsDrawAsTheirSegmentObjects) {
    const char* texts[] = {
        "M0 0 L10 10 H5 V2 h1 v1 l2 2 Z m3 3 l1 1 z",
        "M0 0 C1 2 3 4 5 6 S9 9 10 0 s1 1 2 2 Q1 1 2 0 T4 0 t2 0",
        // Every pair of arc flags, turned radii, negative radii, zero radius, an arc to its start.
        "M10 10 A5 5 0 0 0 20 10 A5 5 0 0 1 30 10 A5 5 0 1 0 40 10 A5 5 0 1 1 50 10",
        "M0 0 a4 8 30 1 0 10 5 a-3 -3 0 0 1 5 5 A0 2 0 0 0 9 9 A3 3 0 0 0 9 9",
        "M0 0 C0 10 10 10 10 0 S20 0 20 0 c1 1 2 2 3 3",
    };
    // A skewed, unevenly scaled transform makes any route that transforms its points differently
    // show up in the output.
    const gfx::RenderContext turned(nme::geom::Affine{0.5, 0.5, -2, 1, 3, 4});
    for (const char* text : texts) {
        for (bool convert : {false, true}) {
            const auto want = drawnSegments(text, convert, turned);
            EXPECT_EQ(drawnAsParsed(text, convert, turned), want) << text << (convert ? " (converted)" : "");
            EXPECT_EQ(drawnFromSteps(text, convert, turned), want) << text << (convert ? " (converted)" : "");
            rt::String error;
            const PathParser::Count count = PathParser::countSteps(text, convert, error);
            // The step count matches the number of segments that parse returns, with and without
            // conversion.
            EXPECT_EQ(count.steps, PathParser().parse(text, convert).size()) << text;
            EXPECT_TRUE(error.isNull()) << text;
            // An arc's polyline is counted as its end alone.
            if (!std::strpbrk(text, "Aa")) {
                EXPECT_EQ(count.calls, want.size()) << text;
            }
        }
    }
}

// countSteps stops at the first fault, returning the steps before it and the error message.
// Drawing exactly that many steps must not throw.
TEST(PathParser, CountedStepsEndAtAFaultAndStopADraw) {
    struct Case {
        const char* text;
        size_t steps;
        const char* error;
    };
    const Case cases[] = {
        {"M1 2 L3 4 # L5 6", 2, "failed parsing path near '# L5 6'"},
        {"M1 2 L3 4 L5", 2, "Unfinished command (1/2) near 'L5'"},
        {"M1 2 C1 1 2 2 3 3 C4", 2, "Unfinished command (1/6) near 'C4'"},
        {"", 0, nullptr},
    };
    for (const Case& c : cases) {
        rt::String error;
        EXPECT_EQ(PathParser::countSteps(c.text, false, error).steps, c.steps) << c.text;
        EXPECT_EQ(error.isNull() ? "" : error.str(), c.error ? c.error : "") << c.text;
        // Drawn up to the counted steps without an error of its own.
        Drawing all;
        gfx::RenderContext context{nme::geom::Affine{}};
        StepDrawing drawing(all, context);
        EXPECT_NO_THROW(PathParser::parseInto(c.text, false, drawing, c.steps)) << c.text;
    }
    // A draw may stop after its first steps: the pen put at the start before a fill begins.
    const gfx::RenderContext identity{nme::geom::Affine{}};
    // A limit of 1 stops after the move.
    EXPECT_EQ(drawnAsParsed("M1 2 L3 4 L5 6", false, identity, 1), std::vector<std::string>{"moveTo(1,2)"});
    // A converted cubic counts as its four curves.
    rt::String error;
    // One move plus the four quadratics of the converted cubic gives 5 steps.
    EXPECT_EQ(PathParser::countSteps("M0 0 C0 10 10 10 10 0", true, error).steps, 5u);
    std::string many = "M0 0";
    for (size_t i = 0; i < PathParser::kMaxSegments; ++i) many += " 1 1";
    // Counting throws past the segment limit rather than reporting through error.
    EXPECT_THROW(PathParser::countSteps(many.c_str(), false, error), rt::Thrown);
}

}  // namespace
}  // namespace kestrin::svg
