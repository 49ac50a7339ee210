#pragma once
// Checks a path before it reaches the C library: a null path or one with a NUL byte (which the
// system would silently cut short, naming another file) is an error.
#include <string>

#include "runtime/core/String.hpp"

namespace rt::io {

std::string checkedPath(const String& path);
// "<what> <path>: <system error text>" from errno.
[[noreturn]] void throwSystemError(const char* what, const String& path);

}  // namespace rt::io
