#pragma once
// Checks a path before it reaches the C library: a null path or one with a NUL byte (which the
// system would silently cut short, naming another file) is an error.
#include <sys/stat.h>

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
// A regular file opened for reading. The path is looked at through a path descriptor first, so a
// device or FIFO is refused without an open that may have effects, and the open that follows must
// find the same file. On failure `fd` is -1 and `failure` says why: `error` holds errno for a
// system error, `status` what the path named for one that is not regular.
struct RegularOpen {
    enum class Failure { None, System, NotRegular, Replaced };
    int fd = -1;
    Failure failure = Failure::None;
    int error = 0;
    struct stat status {};  // of the opened file on success
};
RegularOpen openRegular(const std::string& path);
// False when a relative path's ".." segments climb above the folder it starts in ("a/../../b");
// backslashes count as separators, as archives and servers made on Windows take them.
bool staysBelow(std::string_view path);
// "<what> <path>: <system error text>" from errno.
[[noreturn]] void throwSystemError(const char* what, const String& path);

}  // namespace rt::io
