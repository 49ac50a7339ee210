#include "net/ServedFile.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>


namespace kestrin::net {

namespace {

// Never waits: a pipe must not hold the thread in open(), and no terminal becomes ours.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool isBelow(const std::string& path, const std::string& root) {
    return path.size() + 1 >= root.size() && (path + "/").compare(0, root.size(), root) == 0;
}

}  // namespace

ServedFile::ServedFile(const std::string& root, std::string path) : path_(std::move(path)) {
    int fd = openWithoutLinks(path_);
    if (fd < 0 && errno == ELOOP) {
        // A link on the way: where it really leads decides.
        char resolved[PATH_MAX];
        if (!::realpath(path_.c_str(), resolved)) return;
        path_ = resolved;
        if (!isBelow(path_, root)) {
            kind_ = Kind::outside;
            return;
        }
        fd = openWithoutLinks(path_);  // a link swapped in since is refused too
    }
    if (fd >= 0) {
        take(fd);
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

int ServedFile::openWithoutLinks(const std::string& path) {
    open_how how{};
    how.flags = kOpenFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return int(fd);
    // Kernels before openat2: the last step refuses a link; realpath vets the ones before it.
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved) || path != resolved) {
        errno = ELOOP;
        return -1;
    }
    return ::open(path.c_str(), kOpenFlags | O_NOFOLLOW);
}

void ServedFile::take(int fd) {
    fd_ = fd;
    if (::fstat(fd_, &status_) != 0) kind_ = Kind::failed;
    else if (S_ISREG(status_.st_mode)) kind_ = Kind::regular;
    else if (S_ISDIR(status_.st_mode)) kind_ = Kind::directory;
    else kind_ = Kind::other;
    if (kind_ == Kind::regular || kind_ == Kind::directory) return;
    ::close(fd_);
    fd_ = -1;
}

}  // namespace kestrin::net
