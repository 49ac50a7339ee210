// Colour texts: "#" with three or six hexadecimal digits (four or eight with alpha), "rgb(" and
// "rgba(" components, "hsl(" and "hsla(", names. The alpha is read apart, by colorAlpha.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "svg/AttributeReader.hpp"
#include "svg/ColorNames.hpp"
#include "svg/TextNumbers.hpp"

namespace kestrin::svg {

namespace {

// Three digits are widened by doubling each, so "f0a" is read as "ff00aa"; other lengths pass
// through unchanged.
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
        // A percentage scales 100 to 255 and rounds: "50%" gives 127.5 + 0.5, floored to 128; text
        // that is not an integer counts as 0.
        int percent = integerValue(piece.substr(0, int64_t(piece.length()) - 1)).value_or(0);
        value = std::floor(percent * 2.55 + 0.5);
    } else {
        value = integerValue(piece).value_or(0);
    }
    return int(std::clamp(value, 0.0, 255.0));
}

// The parts of a functional colour, "name(a, b, c[, d])"; commas or spaces part them.
std::vector<rt::String> colorArguments(const rt::String& s, size_t open) {
    std::vector<rt::String> parts;
    std::string inner = s.substring(int64_t(open), int64_t(s.length()) - 1).str();
    // Slashes and spaces become commas and empty pieces are dropped, so "0 0 0 / 50%" and "0, 0,
    // 0, 50%" both give four parts, the alpha last.
    std::replace(inner.begin(), inner.end(), '/', ',');
    std::replace(inner.begin(), inner.end(), ' ', ',');
    for (const rt::String& raw : rt::String(inner).split(",")) {
        rt::String piece = trimmed(raw);
        if (!piece.empty()) parts.push_back(piece);
    }
    return parts;
}

double numberOr(const rt::String& text, double fallback) {
    double v = parseNumber(text);
    // A parse that gives NaN or an infinity yields the fallback.
    return std::isfinite(v) ? v : fallback;
}

int hslColor(const std::vector<rt::String>& parts) {
    auto at = [&](size_t i) { return i < parts.size() ? numberOr(parts[i], 0) : 0.0; };
    // Degrees are wrapped into one turn and made a fraction: -30 becomes 330, then 330/360.
    double h = std::fmod(std::fmod(at(0), 360) + 360, 360) / 360;
    double sat = std::clamp(at(1) / 100, 0.0, 1.0), light = std::clamp(at(2) / 100, 0.0, 1.0);
    // Worked case hsl(0, 100%, 50%): lightness 0.5 takes the second form, so q = 1 and p = 0; red
    // is channel(1/3) = q → 255, green channel(0) = p → 0, blue channel(-1/3) wraps to 2/3 and
    // gives p → 0, so 0xff0000.
    double q = light < 0.5 ? light * (1 + sat) : light + sat - light * sat, p = 2 * light - q;
    auto channel = [&](double t) {
        // The offsets stay within one turn of 0..1, so a single wrap is enough.
        t = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
        double v = t < 1.0 / 6 ? p + (q - p) * 6 * t : t < 0.5 ? q : t < 2.0 / 3 ? p + (q - p) * (2.0 / 3 - t) * 6 : p;
        return int(std::floor(std::clamp(v, 0.0, 1.0) * 255 + 0.5));
    };
    return (channel(h + 1.0 / 3) << 16) | (channel(h) << 8) | channel(h - 1.0 / 3);
}

}  // namespace

double AttributeReader::colorAlpha(const rt::String& text) {
    const rt::String s = trimmed(text).toLowerCase();
    const std::string_view v = s.view();
    double alpha = 1;
    // "#rgba" holds alpha in one digit, scaled by 17 so "f" reaches 255; "#rrggbbaa" holds two
    // digits from index 7.
    if (v.starts_with('#') && (v.size() == 5 || v.size() == 9)) {
        int digits = leadingHexValue(v.substr(v.size() == 5 ? 4 : 7));
        alpha = (v.size() == 5 ? digits * 17 : digits) / 255.0;
    } else if ((v.starts_with("rgba(") || v.starts_with("hsla(") || v.starts_with("rgb(") || v.starts_with("hsl(")) &&
               v.ends_with(')')) {
        std::vector<rt::String> parts = colorArguments(s, v.find('(') + 1);
        // Fewer than four parts means no alpha was written; "rgb(" and "hsl(" take a fourth part
        // just as their "a" forms do.
        if (parts.size() < 4) return 1;
        alpha = numberOr(parts[3], 1);
        // A percentage alpha is brought to 0..1, so "50%" gives 0.5.
        if (parts[3].view().ends_with('%')) alpha /= 100;
    }
    return std::clamp(alpha, 0.0, 1.0);
}

std::optional<int> AttributeReader::getColor(const rt::String& text, std::optional<int> def) const {
    if (text.empty()) return def;
    const rt::String s = trimmed(text).toLowerCase();
    const std::string_view v = s.view();
    if (v.starts_with('#')) {
        // The alpha digits of "#rgba" and "#rrggbbaa" are left to colorAlpha.
        std::string_view digits = v.substr(1);
        return hexColor(digits.size() == 4 ? digits.substr(0, 3) : digits.size() == 8 ? digits.substr(0, 6) : digits);
    }
    if (v.starts_with("rgb(") || v.starts_with("rgba(")) {
        // An unclosed form falls back to def; missing components stay 0 and parts past the third
        // are ignored.
        if (!v.ends_with(')')) return def;
        int rgb[3] = {0, 0, 0};
        int next = 0;
        for (const rt::String& piece : colorArguments(s, v.find('(') + 1)) {
            if (next == 3) break;
            rgb[next++] = rgbComponent(piece);
        }
        return (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    }
    if (v.starts_with("hsl(") || v.starts_with("hsla(")) {
        if (!v.ends_with(')')) return def;
        return hslColor(colorArguments(s, v.find('(') + 1));
    }
    rt::Dynamic digits = colorNames()->get(s);
    // An unknown name gives no colour rather than def.
    if (digits.isNull()) return std::nullopt;
    return leadingHexValue(digits.rawString().view());
}

// The whole text is read as the digits; no '#' is stripped.
int AttributeReader::parseHex(const rt::String& text) { return hexColor(text.view()); }

}  // namespace kestrin::svg
