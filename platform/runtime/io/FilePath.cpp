#include "runtime/io/FilePath.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "runtime/core/Error.hpp"

namespace rt::io {

std::string checkedPath(const String& path) {
    if (path.isNull()) throwError(String("Invalid path: null"));
    if (path.view().find('\0') != std::string_view::npos) throwError(String("Invalid path: contains a NUL byte"));
    return path.str();
}

std::FILE* openFile(const std::string& path, int flags, const char* mode) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = nullptr;
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) f = fdopen(fd, mode);
    if (!f) {
        const int code = errno;
        ::close(fd);
        errno = code;
    }
    return f;
}

bool staysBelow(std::string_view path) {
    int depth = 0;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t stop = std::min(path.find_first_of("/\\", start), path.size());
        const std::string_view segment = path.substr(start, stop - start);
        if (segment == "..") {
            if (--depth < 0) return false;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        start = stop + 1;
    }
    return true;
}

void throwSystemError(const char* what, const String& path) {
    int code = errno;
    throwError(String(what) + " " + path + ": " + std::strerror(code));
}

}  // namespace rt::io
