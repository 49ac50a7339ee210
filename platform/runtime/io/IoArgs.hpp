#pragma once
// Argument checks shared by the reflection bindings of the I/O classes: a buffer or stream that
// a member cannot work without is a clear error, not a null dereference.
#include "runtime/core/Error.hpp"
#include "runtime/core/Function.hpp"

namespace rt::io {

template <class T>
T& requireArg(Args args, size_t i, const char* what) {
    T* p = arg(args, i).as<T>();
    if (!p) throwError(String("Invalid argument: ") + what + " expected");
    return *p;
}

}  // namespace rt::io
