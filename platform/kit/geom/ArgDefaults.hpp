#pragma once
// Constructor arguments as scripts pass them: a missing or nil argument takes the default,
// any other value is converted.
#include "runtime/core/Function.hpp"

namespace nme {

inline double numberArg(rt::Args a, size_t i, double dflt) {
    const rt::Dynamic& v = rt::arg(a, i);
    return v.isNull() ? dflt : v.asFloat();
}
inline int intArg(rt::Args a, size_t i, int dflt) {
    const rt::Dynamic& v = rt::arg(a, i);
    return v.isNull() ? dflt : v.asInt();
}
inline bool boolArg(rt::Args a, size_t i, bool dflt) {
    const rt::Dynamic& v = rt::arg(a, i);
    return v.isNull() ? dflt : v.isBool() ? v.asBool() : v.asInt64() != 0;
}
inline rt::String textArg(rt::Args a, size_t i, const rt::String& dflt = rt::String()) {
    const rt::Dynamic& v = rt::arg(a, i);
    return v.isNull() ? dflt : v.isString() ? v.rawString() : rt::toString(v);
}

}  // namespace nme
