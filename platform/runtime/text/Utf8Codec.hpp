#pragma once
// The UTF-8 encoding and a forgiving decoder shared by the text classes.
#include <cstdint>
#include <string>
#include <string_view>

namespace rt::utf8 {

constexpr uint32_t kReplacement = 0xFFFD;

// Appends the code point's UTF-8 form; codes past U+10FFFF and surrogates give U+FFFD.
void append(std::string& out, uint32_t code);

struct Decoded {
    uint32_t code;  // kReplacement when the bytes are not well-formed
    size_t size;  // bytes taken: the whole sequence, or 1 for a bad byte
    bool valid;
};
// Decodes the character at `pos` (< text.size()). Overlong forms, surrogates, codes past U+10FFFF
// and cut-off sequences are not well-formed; each such lead byte counts as one character.
Decoded decodeAt(std::string_view text, size_t pos);

}  // namespace rt::utf8
