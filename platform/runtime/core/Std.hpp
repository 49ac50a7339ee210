#pragma once
// The standard conversions: text form, number parsing, truncation, type tests, random numbers.
#include "runtime/core/Class.hpp"

namespace rt {

class Std : public Object {
    RT_CLASS(Std)
public:
    static String string(const Dynamic& v);
    // Decimal with leading blanks and a sign, or "0x"/"0X" hexadecimal; null when no digit was
    // read. The value keeps its low 32 bits.
    static Dynamic parseInt(const String& s);
    // The longest prefix a C-locale strtod accepts; NaN when there is none.
    static double parseFloat(const String& s);
    static int toInt(double f);
    static bool isOfType(const Dynamic& v, const Dynamic& type);
    // 0 .. n-1; 0 when n <= 0.
    static int random(int n);
};

}  // namespace rt
