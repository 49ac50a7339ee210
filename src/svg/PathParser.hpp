#pragma once
// format.svg.PathParser: SVG path data into absolute path segments, in one pass over the text
// driven by a 128-entry character-class table. Relative commands, implicit repetition, H and V,
// closing and smooth-curve reflection are resolved here; cubics can be replaced by quadratics.
#include <vector>

#include "svg/PathSegment.hpp"
#include "svg/PathSteps.hpp"

namespace kestrin::svg {

class PathParser : public rt::Object {
    RT_CLASS(PathParser)
public:
    // Character classes other than command letters (whose class is their argument count).
    static constexpr int UNKNOWN = -1, SEPARATOR = -2, FLOAT = -3, FLOAT_SIGN = -4, FLOAT_DOT = -5, FLOAT_EXP = -6;

    // The most segments one path may have: far beyond any drawing, and drawn within a bounded
    // time and memory. Longer path data is refused.
    static constexpr size_t kMaxSegments = 1000000;

    // Throws "failed parsing path near '...'", "Unknown command ..." or "Unfinished command
    // (read/expected) near '...'" on malformed text (the text quoted is cut after a few hundred
    // characters), and "path data has more than 1000000 segments" beyond kMaxSegments.
    std::vector<rt::Ref<PathSegment>> parse(const rt::String& path, bool convertCubics);
    // The steps path data makes up to a fault in it, and the drawing calls and their numbers
    // they make, with the fault's text in `error`; only path data past kMaxSegments throws.
    // Nothing is kept and no number is read.
    struct Count {
        size_t steps = 0, calls = 0, numbers = 0;
    };
    static Count countSteps(const rt::String& path, bool convertCubics, rt::String& error);
    // The first `limit` steps of path data, handed to `sink`; a fault ends them without an error.
    static void parseInto(const rt::String& path, bool convertCubics, StepSink& sink, size_t limit = SIZE_MAX);
    // The segment of one complete command, null for a code that is no command letter; missing
    // arguments read as 0.
    rt::Ref<PathSegment> createCommand(int code, const std::vector<double>& args);
    static int commandArgs(int code);

    double prevX() const { return prev ? prev->prevX() : 0; }
    double prevY() const { return prev ? prev->prevY() : 0; }
    double prevCX() const { return prev ? prev->prevCX() : 0; }
    double prevCY() const { return prev ? prev->prevCY() : 0; }

    double lastMoveX = 0, lastMoveY = 0;
    rt::Ref<PathSegment> prev;

    // The class of every character code below 128; shared by all parsers.
    static std::vector<int> sCommandArgs;
};

}  // namespace kestrin::svg
