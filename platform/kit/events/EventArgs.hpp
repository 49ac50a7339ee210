#pragma once
// Reading a constructor's arguments with the kit's defaults: a missing or null argument takes
// the default, anything else converts as reflection converts.
#include "runtime/core/Convert.hpp"
#include "runtime/core/Function.hpp"

namespace nme {

template <class T>
T argOr(rt::Args args, size_t i, T fallback) {
    const rt::Dynamic& v = rt::arg(args, i);
    return v.isNull() ? fallback : rt::fromDynamic<T>(v);
}

}  // namespace nme
