#pragma once
// Which characters stand upright in vertical text: ideographs, kana, hangul, fullwidth forms and
// the symbols set with them; every other character is set sideways, turned with the line.
#include <cstddef>
#include <string_view>

namespace kestrin::svg::element {

// Whether `c` stands upright in vertical text that mixes orientations. Brackets, dashes and the
// long vowel mark, drawn for horizontal text, turn with the line, as their horizontal forms must.
bool standsUpright(char32_t c);

// Whether `c` stays with the character before it: combining marks, variation selectors, joiners.
bool joinsPrevious(char32_t c);

// The character of UTF-8 `text` at byte `at` and the bytes it takes; a byte that starts no
// character is U+FFFD of one byte.
struct Utf8Char {
    char32_t code;
    size_t length;
};
Utf8Char utf8At(std::string_view text, size_t at);

}  // namespace kestrin::svg::element
