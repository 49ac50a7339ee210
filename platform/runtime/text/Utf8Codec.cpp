/*
 * Encodes code points as UTF-8 and decodes one character at a time. Any code or byte sequence that
 * is not well-formed becomes U+FFFD rather than an error, so a caller can always step forward by
 * the returned size.
 */
#include "runtime/text/Utf8Codec.hpp"

namespace rt::utf8 {

void append(std::string& out, uint32_t code) {
    // Surrogates and codes past U+10FFFF have no UTF-8 form, so they are written as the three
    // bytes of U+FFFD.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kReplacement;
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // For example, U+20AC gives 0xE0|0x2, 0x80|0x02 and 0x80|0x2C, which are E2 82 AC.
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

Decoded decodeAt(std::string_view text, size_t pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {lead, 1, true};
    size_t size;
    uint32_t code, min;
    // C0 and C1 are left out because they could only start an overlong two-byte form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else return {kReplacement, 1, false};
    // A sequence cut off by the end of the text counts as one bad lead byte, so the next call
    // resumes at the byte after it.
    if (text.size() - pos < size) return {kReplacement, 1, false};
    for (size_t k = 1; k < size; ++k) {
        unsigned char c = byte(pos + k);
        if ((c & 0xC0) != 0x80) return {kReplacement, 1, false};
        code = (code << 6) | (c & 0x3F);
    }
    // The `min` check rejects overlong forms. For example, E0 80 80 decodes to 0, which is below
    // 0x800. F4 90 80 80 goes past 0x10FFFF.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {kReplacement, 1, false};
    return {code, size, true};
}

}  // namespace rt::utf8
