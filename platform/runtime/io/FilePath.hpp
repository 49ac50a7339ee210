#pragma once
// Checks a path before it reaches the C library: a null path or one with a NUL byte (which the
// system would silently cut short, naming another file) is an error.
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/core/String.hpp"

namespace rt::io {

std::string checkedPath(const String& path);
// Opens like fopen with `mode`, which the open(2) `flags` spell out, but never waits in the
// open: a pipe nobody writes to opens and reads as empty, and one nobody reads from fails to
// open for writing. Null with errno set on failure.
std::FILE* openFile(const std::string& path, int flags, const char* mode);
// False when a relative path's ".." segments climb above the folder it starts in ("a/../../b");
// backslashes count as separators, as archives and servers made on Windows take them.
bool staysBelow(std::string_view path);
// "<what> <path>: <system error text>" from errno.
[[noreturn]] void throwSystemError(const char* what, const String& path);

}  // namespace rt::io
