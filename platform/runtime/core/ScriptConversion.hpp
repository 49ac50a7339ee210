#pragma once
// Conversion of the values scripts pass to typed members: one rule for every argument and
// every write. A value with a sensible reading as the parameter's type is converted as
// rt::Convert does (numbers for integers, numeric text for numbers, nil for an object); one
// without (text that is no number, a table or a function for a number, a missing number, a
// host object of another class) throws a TypeError naming the member, the parameter and what
// was given. Numbers take the inline path; everything else goes out of line. ArgPolicy.hpp
// gives the lenient reading of constructors and Lib-table functions beside it.
#include <limits>
#include <type_traits>

#include "runtime/core/Containers.hpp"
#include "runtime/core/Convert.hpp"
#include "runtime/core/Error.hpp"

namespace rt {

class Class;
struct Member;

// Where a converted value goes: argument `position` (from 0) of `member`, or of the constructor
// of `cls` when there is no member, or the value written to `member` when `position` is below
// 0. `given` is the number of arguments the call passed. Made on every call: names are read
// only for the message.
struct ConversionSite {
    const Member* member = nullptr;
    const Class* cls = nullptr;
    int position = -1;
    size_t given = 1;
    const char* label = nullptr;  // the name of a function that is neither, when known
};

// The TypeError thrown: its text, and what it was made of, so a hand-written member that
// converts its own arguments can name itself (`renamed`).
class ConversionError : public Thrown {
public:
    ConversionError(const ConversionSite& site, std::string expected, std::string given);
    [[noreturn]] void rethrowFor(const Member& member) const;
    // The same for a hand-written constructor of `cls`.
    [[noreturn]] void rethrowFor(const Class& cls) const;

private:
    ConversionSite site_;
    std::string expected_, given_;
};

// "TypeError: <class>.<member>: argument <n> must be <expected>, got <what>".
[[noreturn]] void throwConversionError(const ConversionSite& site, const char* expected, const Dynamic& value);
// The same for a parameter that takes objects of `expected` (or nil, unless `required`).
[[noreturn]] void throwClassConversionError(const ConversionSite& site, const Class* expected, const Dynamic& value,
                                            bool required = false);
// A call of a member whose arguments are all required that gave only `given` of them.
[[noreturn]] void throwMissingArgument(const Member& member, size_t given, size_t arity);
// The number a non-number value reads as (bool, numeric text, a host object's numeric value),
// or a TypeError; nil is 0 as an argument (left out, or nil where the member has its own
// default), and no number as a written value.
Dynamic numericReading(const Dynamic& value, const ConversionSite& site);
// A number outside the range of an integer parameter of `bits` bits (NaN reads as 0, as nil does).
int64_t integerOutOfRange(double number, const ConversionSite& site, int bits, bool isSigned);
// What a value is, as an error names it: "nil", "a string (\"abc\")", "a table", "nme.display.Sprite".
String describeGiven(const Dynamic& value);

namespace detail {
template <class T>
constexpr bool isChecked = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;
template <class T>
struct HostPointee {
    using type = void;
};
template <class T>
struct HostPointee<Ref<T>> {
    using type = T;
};
template <class T>
struct HostPointee<T*> {
    using type = T;
};
// An integer parameter takes its own range, and an unsigned one of 32 bits or fewer also the
// negative numbers of the signed type of its size (-1 is 0xFFFFFFFF); fractions truncate.
template <class T>
constexpr double integerLow = std::is_signed_v<T> ? double(std::numeric_limits<T>::min()) - 1
                                                  : -double(std::numeric_limits<T>::max() / 2) - 2;
template <class T>
constexpr double integerHigh = double(std::numeric_limits<T>::max()) + 1;

template <class T>
T integerOf(const Dynamic& number, const ConversionSite& site) {
    if constexpr (sizeof(T) >= 4) {
        if (number.type() == Dynamic::Type::Int) return T(number.asInt());
    }
    if constexpr (sizeof(T) == 8) {
        if (number.type() == Dynamic::Type::Int64) return T(number.asInt64());
    }
    const double f = number.asFloat();
    if (f > integerLow<T> && f < integerHigh<T>) [[likely]]
        return f < 0 ? T(int64_t(f)) : T(f);
    return T(integerOutOfRange(f, site, int(sizeof(T) * 8), std::is_signed_v<T>));
}
template <class T>
concept RegisteredHost = requires {
    T::staticClass();
}
&&!std::is_same_v<T, Array>;
}  // namespace detail

template <class T>
T fromScript(const Dynamic& value, const ConversionSite& site) {
    if constexpr (detail::isChecked<T> && std::is_integral_v<T>) {
        if (value.isNumber()) [[likely]]
            return detail::integerOf<T>(value, site);
        return detail::integerOf<T>(numericReading(value, site), site);
    } else if constexpr (detail::isChecked<T>) {
        if (value.isNumber()) [[likely]]
            return Convert<T>::from(value);
        return Convert<T>::from(numericReading(value, site));
    } else if constexpr (std::is_same_v<T, Ref<Array>>) {
        if (value.isNull()) return nullptr;
        if (Ref<Array> items = Convert<T>::from(value)) [[likely]]
            return items;
        throwConversionError(site, "an Array or nil", value);
    } else if constexpr (detail::RegisteredHost<typename detail::HostPointee<T>::type>) {
        using P = typename detail::HostPointee<T>::type;
        if (value.isNull()) return T(nullptr);
        if (P* p = value.as<P>()) [[likely]]
            return T(p);
        throwClassConversionError(site, P::staticClass(), value);
    } else {
        return Convert<T>::from(value);
    }
}

// A value written to a field. A field of an object or an array takes one of its type alone, and
// nil only when `nullable`: the code reads most such fields without asking for nil, and an array
// field written a number would otherwise hold nil as well.
template <class T>
T fieldFromScript(const Dynamic& value, const ConversionSite& site, bool nullable) {
    if constexpr (std::is_same_v<T, Ref<Array>>) {
        if (value.isNull() && nullable) return nullptr;
        if (Ref<Array> items = Convert<T>::from(value)) [[likely]]
            return items;
        throwConversionError(site, nullable ? "an Array or nil" : "an Array", value);
    } else if constexpr (detail::RegisteredHost<typename detail::HostPointee<T>::type>) {
        using P = typename detail::HostPointee<T>::type;
        if (P* p = value.as<P>()) [[likely]]
            return T(p);
        if (value.isNull() && nullable) return T(nullptr);
        throwClassConversionError(site, P::staticClass(), value, !nullable);
    } else {
        return fromScript<T>(value, site);
    }
}

}  // namespace rt
