/*
 * Splits UTF-32 text into runs of equal embedding level with FriBidi. It computes each character's
 * bidi and bracket types, resolves the paragraph's levels and merges neighbouring characters of
 * the same level. Text with no character at or above U+0590 skips FriBidi and gives one
 * left-to-right run at level 0.
 */
#include "kit/text/Bidi.hpp"

#include <fribidi.h>

#include <algorithm>

namespace nme::text {

std::vector<DirectionRun> directionRuns(std::u32string_view text) {
    std::vector<DirectionRun> runs;
    const FriBidiStrIndex n = FriBidiStrIndex(text.size());
    // Empty text gives no runs at all.
    if (n <= 0) return runs;
    // Below U+0590 there is no right-to-left character and no direction control: one run.
    if (std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x0590; })) {
        runs.push_back({0, text.size(), false, 0});
        return runs;
    }
    static_assert(sizeof(FriBidiChar) == sizeof(char32_t));
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    fribidi_get_bidi_types(chars, n, types.data());
    fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;  // from the first strong character
    // FRIBIDI_PAR_ON lets FriBidi choose the paragraph direction, and `direction` is overwritten
    // with that choice.
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data())) {
        runs.push_back({0, text.size(), false, 0});  // out of memory: one run as written
        return runs;
    }
    for (size_t i = 0; i < text.size();) {
        // Extends j while the level stays the same. For example, levels 1,1,2,2,1 give [0,2) at 1,
        // [2,4) at 2 and [4,5) at 1, and odd levels are right to left.
        size_t j = i + 1;
        while (j < text.size() && levels[j] == levels[i]) ++j;
        runs.push_back({i, j, (levels[i] & 1) != 0, int(levels[i])});
        i = j;
    }
    return runs;
}

}  // namespace nme::text
