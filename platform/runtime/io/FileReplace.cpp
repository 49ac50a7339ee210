#include "runtime/io/FileReplace.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/io/FilePath.hpp"

namespace rt::io {

namespace {

const char* const kFailure = "Could not write file";

[[noreturn]] void fail(const String& path, int code) {
    errno = code;
    throwSystemError(kFailure, path);
}

// The file a save lands in: a symbolic link is followed, so the link stays and its target
// gets the new content.
std::string landingPath(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// A name of its own beside `target`, made with the process's umask like any new file.
int createBeside(const std::string& target, std::string& made) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = dir + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void writeInPlace(const std::string& target, const String& path, const std::function<void(std::FILE*)>& fill) {
    std::FILE* f = openFile(target, O_WRONLY | O_CREAT | O_TRUNC, "wb");
    if (!f) fail(path, errno);
    try {
        fill(f);
    } catch (...) {
        std::fclose(f);
        throw;
    }
    errno = 0;
    const bool flushed = std::fflush(f) == 0;
    const int code = errno != 0 ? errno : EIO;
    if (std::fclose(f) != 0 || !flushed) fail(path, flushed ? (errno != 0 ? errno : EIO) : code);
}

}  // namespace

void replaceFile(const String& path, const std::function<void(std::FILE*)>& fill) {
    const std::string target = landingPath(checkedPath(path));
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return writeInPlace(target, path, fill);
    // The rename would replace a file the caller may not write.
    if (exists && ::access(target.c_str(), W_OK) != 0) fail(path, errno);

    std::string fresh;
    const int fd = createBeside(target, fresh);
    if (fd < 0) {
        // A folder that takes no new file: the old way, in place, is all that is left.
        if (exists && (errno == EACCES || errno == EPERM)) return writeInPlace(target, path, fill);
        fail(path, errno);
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        const int code = errno;
        ::close(fd);
        ::unlink(fresh.c_str());
        fail(path, code);
    }
    int code = 0;
    try {
        fill(f);
    } catch (...) {
        std::fclose(f);
        ::unlink(fresh.c_str());
        throw;
    }
    errno = 0;
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) code = errno;
    if (code == 0 && std::fflush(f) != 0) code = errno != 0 ? errno : EIO;
    // On the disk before the rename, so a crash leaves the old file or the whole new one.
    if (code == 0 && ::fdatasync(fd) != 0) code = errno;
    if (std::fclose(f) != 0 && code == 0) code = errno != 0 ? errno : EIO;
    if (code == 0 && ::rename(fresh.c_str(), target.c_str()) != 0) code = errno;
    if (code != 0) {
        ::unlink(fresh.c_str());
        fail(path, code);
    }
}

}  // namespace rt::io
