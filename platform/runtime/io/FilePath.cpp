#include "runtime/io/FilePath.hpp"

#include <cerrno>
#include <cstring>

#include "runtime/core/Error.hpp"

namespace rt::io {

std::string checkedPath(const String& path) {
    if (path.isNull()) throwError(String("Invalid path: null"));
    if (path.view().find('\0') != std::string_view::npos) throwError(String("Invalid path: contains a NUL byte"));
    return path.str();
}

void throwSystemError(const char* what, const String& path) {
    int code = errno;
    throwError(String(what) + " " + path + ": " + std::strerror(code));
}

}  // namespace rt::io
