#pragma once
// Constructor arguments as scripts pass them: a missing or nil argument takes the default,
// any other value is converted; one that is no number where a number goes is a TypeError.
#include "runtime/core/Function.hpp"
#include "runtime/core/ScriptConversion.hpp"

namespace nme {

inline rt::Dynamic numericArg(rt::Args a, size_t i) {
    const rt::Dynamic& v = rt::arg(a, i);
    return v.isNumber() ? v : rt::numericReading(v, rt::ConversionSite{nullptr, nullptr, int(i), a.size()});
}
inline double numberArg(rt::Args a, size_t i, double dflt) {
    return rt::arg(a, i).isNull() ? dflt : numericArg(a, i).asFloat();
}
// A number outside the integer range is refused, not wrapped.
inline int intArg(rt::Args a, size_t i, int dflt) {
    const rt::Dynamic& v = rt::arg(a, i);
    return v.isNull() ? dflt : rt::fromScript<int>(v, rt::ConversionSite{nullptr, nullptr, int(i), a.size()});
}
inline bool boolArg(rt::Args a, size_t i, bool dflt) {
    const rt::Dynamic& v = rt::arg(a, i);
    return v.isNull() ? dflt : v.isBool() ? v.asBool() : v.asInt64() != 0;
}
// An object argument of a method: nil or a T; an object of another class, or text, a number or
// a table, is a TypeError naming the class taken (constructors read such a value as nil).
template <class T>
T* objectArg(rt::Args a, size_t i) {
    return rt::fromScript<T*>(rt::arg(a, i), rt::ConversionSite{nullptr, nullptr, int(i), a.size()});
}
inline rt::String textArg(rt::Args a, size_t i, const rt::String& dflt = rt::String()) {
    const rt::Dynamic& v = rt::arg(a, i);
    return v.isNull() ? dflt : v.isString() ? v.rawString() : rt::toString(v);
}

}  // namespace nme
