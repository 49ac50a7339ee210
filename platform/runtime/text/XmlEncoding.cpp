/*
 * Turns a document's bytes into the UTF-8 text that the XML reader parses. A UTF-8 byte-order mark
 * is skipped, and text marked as UTF-16 is decoded to UTF-8 with its declaration rewritten to name
 * UTF-8.
 */
#include "runtime/text/XmlEncoding.hpp"

#include <cstdint>

#include "runtime/core/Error.hpp"
#include "runtime/text/Utf8Codec.hpp"

namespace rt {

namespace {

[[noreturn]] void badUtf16(size_t at) {
    throwError(String("Xml parse error: invalid UTF-16 text at byte " + std::to_string(at)));
}

std::string fromUtf16(std::string_view bytes, bool bigEndian) {
    // An odd byte count leaves half a code unit, and the error names the offset of that last byte.
    if (bytes.size() % 2) badUtf16(bytes.size() - 1);
    auto unit = [&](size_t at) {
        const auto a = uint32_t(static_cast<unsigned char>(bytes[at])),
                   b = uint32_t(static_cast<unsigned char>(bytes[at + 1]));
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    std::string out;
    out.reserve(bytes.size() / 2 + bytes.size() / 8);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t code = unit(i);
        if (code >= 0xDC00 && code <= 0xDFFF) badUtf16(i);
        // A high surrogate needs a low one in the next unit. For example, D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 2 >= bytes.size()) badUtf16(i);
            const uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) badUtf16(i + 2);
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        utf8::append(out, code);
    }
    return out;
}

// The text now is UTF-8: a declaration that still named UTF-16 would mislead whoever reads the
// printed document.
void declareUtf8(std::string& text) {
    // Only a declaration at the very start is touched. The word "encoding" must come before its
    // "?>", and only the quoted value is replaced.
    if (text.compare(0, 5, "<?xml") != 0) return;
    const size_t end = text.find("?>");
    const size_t name = text.find("encoding", 5);
    if (end == std::string::npos || name == std::string::npos || name > end) return;
    const size_t open = text.find_first_of("\"'", name);
    if (open == std::string::npos || open > end) return;
    const size_t close = text.find(text[open], open + 1);
    if (close == std::string::npos || close > end) return;
    text.replace(open + 1, close - open - 1, "UTF-8");
}

}  // namespace

std::string_view xmlDocumentText(std::string_view bytes, std::string& decoded) {
    // The result is a view into `bytes`, so `bytes` must outlive it.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return bytes.substr(3);
    const bool little = bytes.substr(0, 2) == "\xFF\xFE", big = bytes.substr(0, 2) == "\xFE\xFF";
    if (!little && !big) return bytes;
    // Offsets in UTF-16 errors count from just after the two-byte mark.
    decoded = fromUtf16(bytes.substr(2), big);
    declareUtf8(decoded);
    return decoded;
}

}  // namespace rt
