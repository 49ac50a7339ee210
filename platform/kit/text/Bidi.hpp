#pragma once
// Direction runs of a paragraph by the Unicode bidirectional algorithm (FriBidi): the paragraph
// takes the direction of its first strong character, and each run its embedding level, so
// right-to-left text shapes as such and runs show in visual order.
//
// Visual order: from the highest level down to 1, reverse every stretch of runs at that level or
// higher.
#include <cstddef>
#include <string_view>
#include <vector>

namespace nme::text {

struct DirectionRun {
    size_t begin;
    size_t end;
    bool rightToLeft;  // odd levels
    int level;  // 0 left-to-right in a left-to-right paragraph, 1 right-to-left, 2 and up nested
};

// Runs covering [0, text.size()) in logical order. Numbers inside right-to-left text keep their
// digits left to right (a run of an even level above it).
std::vector<DirectionRun> directionRuns(std::u32string_view text);

}  // namespace nme::text
