#pragma once
// The two ways a script's arguments are read; the builder's typed members and constructors, the
// hand-written ones and the Lib tables all go through one of them.
//
// - memberArg: the arguments of a member (a method, a written property or field). Every value
//   converts by the conversion rule (ScriptConversion.hpp): one with no sensible reading as the
//   parameter's type, a host object of another class or anything but an array where an array
//   goes included, is a TypeError naming the parameter and what was given.
// - lenientArg: the arguments of constructors and Lib-table functions. Numbers convert by the
//   same rule, but a host object of another class, or anything but an array where an array
//   goes, reads as nil.
//
// A missing or nil argument takes the default when one is given, else the type's empty value
// (0, false, nil). Text is the value's string form and stays nil when nil under both.
#include "runtime/core/Function.hpp"
#include "runtime/core/ScriptConversion.hpp"

namespace rt {

template <class T>
T memberArg(const Dynamic& value, const ConversionSite& site) {
    return fromScript<T>(value, site);
}

template <class T>
T lenientArg(const Dynamic& value, const ConversionSite& site) {
    if constexpr (std::is_same_v<T, Ref<Array>> || detail::RegisteredHost<typename detail::HostPointee<T>::type>)
        return Convert<T>::from(value);
    else return fromScript<T>(value, site);
}

namespace detail {
// Argument i of `a` read by `Policy`, nil or missing taking `*dflt` when given.
template <class T, T (*Policy)(const Dynamic&, const ConversionSite&)>
T argAt(Args a, size_t i, const T* dflt) {
    const Dynamic& v = arg(a, i);
    return dflt && v.isNull() ? *dflt : Policy(v, ConversionSite{nullptr, nullptr, int(i), a.size()});
}
}  // namespace detail

// Argument i of `a` as the parameter of a member.
template <class T>
T memberArg(Args a, size_t i) {
    return detail::argAt<T, &memberArg<T>>(a, i, nullptr);
}
template <class T>
T memberArg(Args a, size_t i, const std::type_identity_t<T>& dflt) {
    return detail::argAt<T, &memberArg<T>>(a, i, &dflt);
}

// Argument i of `a` as the parameter of a constructor or a Lib-table function.
template <class T>
T lenientArg(Args a, size_t i) {
    return detail::argAt<T, &lenientArg<T>>(a, i, nullptr);
}
template <class T>
T lenientArg(Args a, size_t i, const std::type_identity_t<T>& dflt) {
    return detail::argAt<T, &lenientArg<T>>(a, i, &dflt);
}

// Short forms for what both read alike.
// A number argument as it came (an Int stays an Int), or the TypeError of a value that is none.
inline Dynamic numericArg(Args a, size_t i) {
    const Dynamic& v = arg(a, i);
    return v.isNumber() ? v : numericReading(v, ConversionSite{nullptr, nullptr, int(i), a.size()});
}
// Without a default, a missing or nil argument reads as 0, false or nil: for the parameters whose
// default the member's signature text writes out, which the builder has filled in already.
inline double numberArg(Args a, size_t i) { return memberArg<double>(a, i); }
inline double numberArg(Args a, size_t i, double dflt) { return memberArg<double>(a, i, dflt); }
inline int intArg(Args a, size_t i) { return memberArg<int>(a, i); }
inline int intArg(Args a, size_t i, int dflt) { return memberArg<int>(a, i, dflt); }
inline bool boolArg(Args a, size_t i) { return memberArg<bool>(a, i); }
inline bool boolArg(Args a, size_t i, bool dflt) { return memberArg<bool>(a, i, dflt); }
inline String textArg(Args a, size_t i, const String& dflt = String()) { return memberArg<String>(a, i, dflt); }
// A member's object argument: nil or a T, anything else a TypeError naming the class.
template <class T>
T* objectArg(Args a, size_t i) {
    return memberArg<T*>(a, i);
}

}  // namespace rt
