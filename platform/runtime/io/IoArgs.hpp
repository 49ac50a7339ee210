#pragma once
// Argument checks shared by the reflection bindings of the I/O classes: a buffer or stream that
// a member cannot work without is a TypeError naming the argument (the member names itself as
// the error leaves it), not a null dereference.
#include <string>

#include "runtime/core/Function.hpp"
#include "runtime/core/ScriptConversion.hpp"

namespace rt::io {

template <class T>
T& requireArg(Args args, size_t i, const char* what) {
    T* p = arg(args, i).as<T>();
    if (!p)
        throwConversionError(ConversionSite{nullptr, nullptr, int(i), args.size()}, ("a " + std::string(what)).c_str(),
                             arg(args, i));
    return *p;
}

}  // namespace rt::io
