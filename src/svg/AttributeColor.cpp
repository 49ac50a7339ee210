// Colour texts: "#" with three or six hexadecimal digits, "rgb(" with three components, names.
#include <algorithm>
#include <cmath>

#include "svg/AttributeReader.hpp"
#include "svg/ColorNames.hpp"
#include "svg/TextNumbers.hpp"

namespace kestrin::svg {

namespace {

int hexColor(std::string_view digits) {
    if (digits.size() == 3) {
        const char doubled[] = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
        return leadingHexValue(std::string_view(doubled, 6));
    }
    return leadingHexValue(digits);
}

// A component is clamped to 0..255, so one component cannot spill into the others' bits.
int rgbComponent(const rt::String& piece) {
    double value;
    if (piece.view().ends_with('%')) {
        int percent = integerValue(piece.substr(0, int64_t(piece.length()) - 1)).value_or(0);
        value = std::floor(percent * 2.55 + 0.5);
    } else {
        value = integerValue(piece).value_or(0);
    }
    return int(std::clamp(value, 0.0, 255.0));
}

}  // namespace

std::optional<int> AttributeReader::getColor(const rt::String& text, std::optional<int> def) const {
    if (text.empty()) return def;
    const rt::String s = trimmed(text).toLowerCase();
    const std::string_view v = s.view();
    if (v.starts_with('#')) return hexColor(v.substr(1));
    if (v.starts_with("rgb(")) {
        if (!v.ends_with(')')) return def;
        int rgb[3] = {0, 0, 0};
        int next = 0;
        for (const rt::String& raw : s.substring(4, int64_t(v.size()) - 1).split(",")) {
            rt::String piece = trimmed(raw);
            if (piece.empty()) continue;
            if (next == 3) break;
            rgb[next++] = rgbComponent(piece);
        }
        return (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    }
    rt::Dynamic digits = colorNames()->get(s);
    if (digits.isNull()) return std::nullopt;
    return leadingHexValue(digits.rawString().view());
}

int AttributeReader::parseHex(const rt::String& text) { return hexColor(text.view()); }

}  // namespace kestrin::svg
