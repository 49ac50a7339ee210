/*
 * Reads numbers out of attribute and style text. Trimming and float or integer parsing go to the
 * runtime's string tools and Std, while numberLength scans one number by hand and leadingHexValue
 * folds hex digits into a value.
 */
#include "svg/TextNumbers.hpp"

#include "runtime/core/Std.hpp"
#include "runtime/text/StringTools.hpp"

namespace kestrin::svg {

rt::String trimmed(const rt::String& text) { return rt::StringTools::trim(text); }

double parseNumber(const rt::String& text) { return rt::Std::parseFloat(text); }

size_t numberLength(std::string_view text) {
    auto digitsFrom = [&](size_t at) {
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at;
    };
    size_t at = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
    const size_t whole = digitsFrom(at);
    size_t end = whole;
    if (end < text.size() && text[end] == '.') end = digitsFrom(end + 1);
    // A lone point or an empty run is no number: "-." gives at 1, whole 1 and end 2, so 0; "-.5"
    // reaches end 3 and counts.
    if (end - at == 0 || (end - at == 1 && whole == at)) return 0;  // no digit at all
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        const size_t exponentEnd = digitsFrom(exponent);
        // An exponent mark without digits stays outside the number, so "3e" and "3e+" both measure
        // 1.
        if (exponentEnd > exponent) end = exponentEnd;
    }
    return end;
}

std::optional<int> integerValue(const rt::String& text) {
    rt::Dynamic v = rt::Std::parseInt(text);
    if (v.isNull()) return std::nullopt;
    return v.asInt();
}

int leadingHexValue(std::string_view text) {
    uint32_t value = 0;
    for (char c : text) {
        int digit = rt::hexDigitValue(c);
        if (digit < 0) break;
        // Shifting pushes older digits out of the top, so nine digits keep only the last eight.
        value = (value << 4) | uint32_t(digit);
    }
    return int(value);
}

rt::String numberText(double v) { return rt::toString(rt::Dynamic(v)); }

}  // namespace kestrin::svg
