/*
 * Implements the Std conversions that scripts call, and registers them under their script names.
 * parseInt reads digits by hand, and parseFloat goes through strtod_l in the C locale, so the
 * process locale never changes a result.
 */
#include "runtime/core/Std.hpp"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Type.hpp"

namespace rt {

namespace {

// Space, plus tab, line feed, vertical tab, form feed and carriage return.
bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The process may switch its own locale; number texts are always read the C way.
locale_t cLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

}  // namespace

String Std::string(const Dynamic& v) { return rt::toString(v); }

Dynamic Std::parseInt(const String& s) {
    if (s.isNull()) return Dynamic();
    std::string_view t = s.view();
    size_t i = 0;
    while (i < t.size() && isBlank(t[i])) ++i;
    bool negative = false;
    // A sign must come right before the digits or the 0x prefix, so "- 5" reads no digit and gives
    // null.
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    bool hex = i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X');
    if (hex) i += 2;
    uint32_t value = 0;  // unsigned, so that overflow only drops the high bits
    size_t firstDigit = i;
    if (hex) {
        for (; i < t.size() && hexDigitValue(t[i]) >= 0; ++i) value = value * 16 + uint32_t(hexDigitValue(t[i]));
    } else {
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) value = value * 10 + uint32_t(t[i] - '0');
    }
    // "0x" with no hex digit after it gives null, not 0.
    if (i == firstDigit) return Dynamic();
    // The negation is unsigned: "-0x1F" gives -31, and "4294967297" wraps to 1.
    return Dynamic(int(negative ? 0u - value : value));
}

double Std::parseFloat(const String& s) {
    if (s.isNull() || s.empty()) return std::nan("");
    // The buffer ends in a NUL, so strtod stops at the end at the latest.
    const char* start = s.c_str();
    char* end = nullptr;
    double value = strtod_l(start, &end, cLocale());
    return end == start ? std::nan("") : value;
}

int Std::toInt(double f) { return Dynamic(f).asInt(); }

bool Std::isOfType(const Dynamic& v, const Dynamic& type) {
    auto* c = type.as<Class>();
    // Null matches no type, not even Dynamic.
    if (v.isNull() || !c) return false;
    if (c == Anon::staticClass()) return true;  // "Dynamic" takes any value
    if (c == stringClass()) return v.isString();
    if (c == intClass()) return v.isInt();
    // Float accepts any number, ints included.
    if (c == floatClass()) return v.isNumber();
    if (c == boolClass()) return v.isBool();
    return c->isInstance(v);
}

int Std::random(int n) {
    if (n <= 0) return 0;
    // Each thread seeds its own engine once, so calls need no lock.
    thread_local std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, n - 1)(engine);
}

RT_REGISTER(Std, "Std", [](ClassBuilder<Std>& b) {
    // Scripts see toInt as int and isOfType as is.
    b.staticMethod<&Std::string>("string(v)")
        .staticMethod<&Std::parseInt>("parseInt(s)")
        .staticMethod<&Std::parseFloat>("parseFloat(s)")
        .staticMethod<&Std::toInt>("int(f)")
        .staticMethod<&Std::isOfType>("is(v, type)")
        .staticMethod<&Std::random>("random(n)");
});

}  // namespace rt
