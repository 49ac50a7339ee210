#include "net/ServedFile.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kestrin::net {

namespace {

// What a path names is looked at through a descriptor that opens nothing for reading: a device
// or FIFO in the root is refused without the side effects its open may have.
constexpr int kLookFlags = O_PATH | O_CLOEXEC;
// Never waits, and no terminal becomes ours.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool isBelow(const std::string& path, const std::string& root) {
    return path.size() + 1 >= root.size() && (path + "/").compare(0, root.size(), root) == 0;
}

}  // namespace

ServedFile::ServedFile(const std::string& root, std::string path, Open open) : path_(std::move(path)) {
    int fd = openWithoutLinks(path_, kLookFlags);
    if (fd < 0 && errno == ELOOP) {
        // A link on the way: where it really leads decides.
        char resolved[PATH_MAX];
        if (!::realpath(path_.c_str(), resolved)) return;
        path_ = resolved;
        if (!isBelow(path_, root)) {
            kind_ = Kind::outside;
            return;
        }
        fd = openWithoutLinks(path_, kLookFlags);  // a link swapped in since is refused too
    }
    if (fd >= 0) {
        take(fd, open);
        return;
    }
    // Nothing there is a 404; anything else (no permission, say) is the server's failure.
    if (errno != ENOENT && errno != ENOTDIR && errno != ENXIO && errno != ELOOP && errno != ENAMETOOLONG)
        kind_ = Kind::failed;
}

ServedFile::~ServedFile() {
    if (fd_ >= 0) ::close(fd_);
}

int ServedFile::release() { return std::exchange(fd_, -1); }

int ServedFile::openWithoutLinks(const std::string& path, int flags) {
    open_how how{};
    how.flags = uint64_t(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return int(fd);
    // Kernels before openat2: the last step refuses a link; realpath vets the ones before it.
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved) || path != resolved) {
        errno = ELOOP;
        return -1;
    }
    return ::open(path.c_str(), flags | O_NOFOLLOW);
}

int ServedFile::reopenForReading(int pathFd) const {
    // The same file, whatever has moved since: its descriptor's entry in /proc.
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", pathFd);
    int fd = ::open(self, kReadFlags);
    if (fd >= 0 || errno != ENOENT) return fd;
    // No /proc: the path again, taken only if it still names that file.
    fd = openWithoutLinks(path_, kReadFlags);
    struct stat now {};
    if (fd >= 0 && (::fstat(fd, &now) != 0 || now.st_dev != status_.st_dev || now.st_ino != status_.st_ino)) {
        ::close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

void ServedFile::take(int fd, Open open) {
    fd_ = fd;
    if (::fstat(fd_, &status_) != 0) kind_ = Kind::failed;
    else if (S_ISREG(status_.st_mode)) kind_ = Kind::regular;
    else if (S_ISDIR(status_.st_mode)) kind_ = Kind::directory;
    else kind_ = Kind::other;
    if (kind_ == Kind::directory) return;  // listed by its path
    if (kind_ == Kind::regular) {
        if (open == Open::reading) openLooked();
        return;
    }
    ::close(fd_);
    fd_ = -1;
}

void ServedFile::openLooked() {
    if (kind_ != Kind::regular || fd_ < 0 || reading_) return;
    const int reading = reopenForReading(fd_);
    reading_ = reading >= 0;
    const int why = errno;  // before close() can change it
    ::close(fd_);
    fd_ = reading;
    if (fd_ < 0) kind_ = why == ENOENT ? Kind::other : Kind::failed;
}

}  // namespace kestrin::net
