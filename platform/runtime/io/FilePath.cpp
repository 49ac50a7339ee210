/*
 * Turns script path strings into C paths and opens files with the system calls behind them.
 * checkedPath guards each path first. openFile and openRegular open without blocking and only then
 * switch back to blocking I/O, so a FIFO cannot stall the open itself. staysBelow judges a
 * relative path by its text alone, and throwSystemError builds the thrown text from errno.
 */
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
    // O_NONBLOCK only matters for the open; it is cleared again before the stream is made, so
    // later reads and writes block as usual.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = nullptr;
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) f = fdopen(fd, mode);
    if (!f) {
        // close can change errno, so the open or fdopen failure is saved and put back for the
        // caller.
        const int code = errno;
        ::close(fd);
        errno = code;
    }
    return f;
}

RegularOpen openRegular(const std::string& path) {
    RegularOpen r;
    auto failed = [&r](RegularOpen::Failure why) {
        r.failure = why;
        // errno is read here, before the close below can overwrite it.
        r.error = why == RegularOpen::Failure::System ? errno : 0;
        if (r.fd >= 0) ::close(r.fd);
        r.fd = -1;
        return r;
    };
    struct stat looked {};
    const int probe = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0) return failed(RegularOpen::Failure::System);
    const int lookedAt = fstat(probe, &looked);
    // Saved because closing the probe may reset errno.
    const int lookError = errno;
    ::close(probe);
    if (lookedAt != 0) {
        errno = lookError;
        return failed(RegularOpen::Failure::System);
    }
    r.status = looked;
    if (!S_ISREG(looked.st_mode)) return failed(RegularOpen::Failure::NotRegular);
    // Without waiting: a FIFO put in the file's place meanwhile must not hold the open.
    r.fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (r.fd < 0 || fstat(r.fd, &r.status) != 0) return failed(RegularOpen::Failure::System);
    if (!S_ISREG(r.status.st_mode)) return failed(RegularOpen::Failure::NotRegular);
    if (r.status.st_dev != looked.st_dev || r.status.st_ino != looked.st_ino)
        return failed(RegularOpen::Failure::Replaced);
    if (fcntl(r.fd, F_SETFL, fcntl(r.fd, F_GETFL) & ~O_NONBLOCK) != 0) return failed(RegularOpen::Failure::System);
    return r;
}

bool staysBelow(std::string_view path) {
    int depth = 0;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t stop = std::min(path.find_first_of("/\\", start), path.size());
        const std::string_view segment = path.substr(start, stop - start);
        // For "a/../../b", segment a makes depth 1, the first ".." makes 0 and the second -1, so
        // the result is false. An empty path is one empty segment and stays below.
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
