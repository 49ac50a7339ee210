#pragma once
// Direction runs of a paragraph, from the strong direction of its characters: enough to shape
// right-to-left text as such and to show its runs in visual order. Neutral characters (spaces,
// punctuation, digits) take the direction of the run they sit in, or the paragraph's between runs
// of different directions.
//
// Visual order: reverse every stretch of runs at level 1 or more, then every stretch at level 2.
#include <cstddef>
#include <string_view>
#include <vector>

namespace nme::text {

enum class Strong { Left, Right, Neutral };

Strong strongDirection(char32_t c);

struct DirectionRun {
    size_t begin;
    size_t end;
    bool rightToLeft;
    int level;  // 0 left-to-right, 1 right-to-left, 2 numbers inside right-to-left text
};

// Runs covering [0, text.size()) in logical order; the paragraph direction is left-to-right.
// Numbers inside right-to-left text keep their digits left to right (a run of level 2).
std::vector<DirectionRun> directionRuns(std::u32string_view text);

}  // namespace nme::text
