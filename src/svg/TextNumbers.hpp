#pragma once
// The number readings of attribute and style text: numbers as the longest leading decimal
// number (NaN without one), integers as decimal or "0x" hexadecimal (none without a digit).
#include <cstdint>
#include <optional>

#include "runtime/core/String.hpp"

namespace kestrin::svg {

rt::String trimmed(const rt::String& text);
double parseNumber(const rt::String& text);
// The length of the number at the start of `text` as attribute number lists write it: a sign,
// digits with at most one point, an exponent; 0 when none starts there. A sign or a second point
// starts the next number, so "30-20" and "1.5.5" hold two.
size_t numberLength(std::string_view text);
std::optional<int> integerValue(const rt::String& text);
// The value of the longest leading run of hexadecimal digits, 0 when there is none; the low
// 32 bits are kept.
int leadingHexValue(std::string_view text);
// A double in the system's number text ("%.15g", integral values without a point).
rt::String numberText(double v);

}  // namespace kestrin::svg
