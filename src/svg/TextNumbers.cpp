#include "svg/TextNumbers.hpp"

#include "runtime/core/Std.hpp"
#include "runtime/text/StringTools.hpp"

namespace kestrin::svg {

rt::String trimmed(const rt::String& text) { return rt::StringTools::trim(text); }

double parseNumber(const rt::String& text) { return rt::Std::parseFloat(text); }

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
        value = (value << 4) | uint32_t(digit);
    }
    return int(value);
}

rt::String numberText(double v) { return rt::toString(rt::Dynamic(v)); }

}  // namespace kestrin::svg
