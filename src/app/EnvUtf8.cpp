// The character-counting text operations of Env. A character is found by its lead byte alone:
// below 0x80 one byte, up to 0xDF two, up to 0xEF three, else four; the bytes after a lead byte
// are not looked at.
#include "app/Env.hpp"

#include "runtime/core/Error.hpp"

namespace kestrin {

namespace {

size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// The byte position after the character at `pos`; fails when the text ends inside it.
size_t stepOver(std::string_view text, size_t pos) {
    size_t next = pos + sequenceLength(static_cast<unsigned char>(text[pos]));
    if (next > text.size()) rt::throwError(rt::String("Invalid UTF8"));
    return next;
}

// The byte position after skipping `count` characters, or the end of the text.
size_t skip(std::string_view text, int64_t count) {
    size_t pos = 0;
    for (int64_t i = 0; i < count && pos < text.size(); ++i) pos = stepOver(text, pos);
    return pos;
}

int countCharacters(std::string_view text) {
    int n = 0;
    for (size_t pos = 0; pos < text.size(); pos = stepOver(text, pos)) ++n;
    return n;
}

int decode(std::string_view text, size_t pos) {
    auto byte = [&](size_t i) { return int(static_cast<unsigned char>(text[pos + i])); };
    switch (stepOver(text, pos) - pos) {
        case 1:
            return byte(0);
        case 2:
            return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3:
            return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        default:
            return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

}  // namespace

int Env::uLength(const rt::String& text) { return countCharacters(text.view()); }

int Env::uCharCodeAt(const rt::String& text, int index) {
    std::string_view t = text.view();
    size_t pos = skip(t, index < 0 ? 0 : index);
    return pos >= t.size() ? 0 : decode(t, pos);
}

int Env::indexOfToUIndexOf(const rt::String& text, int bytePos) {
    std::string_view t = text.view();
    return countCharacters(t.substr(0, bytePos < 0 ? 0 : size_t(bytePos)));
}

int Env::uIndexOf(const rt::String& text, const rt::String& value, int startBytePos) {
    int64_t found = text.indexOf(value, startBytePos);
    return found < 0 ? -1 : indexOfToUIndexOf(text, int(found));
}

rt::String Env::uSubstr(const rt::String& text, int pos, std::optional<int> len) {
    if (len && *len <= 0) return rt::String("");
    std::string_view t = text.view();
    size_t from = skip(t, pos < 0 ? 0 : pos);
    size_t to = from;
    for (int64_t taken = 0; to < t.size() && (!len || taken < *len); ++taken) to = stepOver(t, to);
    return rt::String(t.substr(from, to - from));
}

}  // namespace kestrin
