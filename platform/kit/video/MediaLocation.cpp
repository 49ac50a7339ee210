#include "kit/video/MediaLocation.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace nme {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

int openRegular(const std::string& path, std::string& why) {
    struct stat looked {
    }, opened{};
    const int probe = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0 || fstat(probe, &looked) != 0) {
        why = std::strerror(errno);
        if (probe >= 0) ::close(probe);
        return -1;
    }
    ::close(probe);
    if (!S_ISREG(looked.st_mode)) {
        why = "not a regular file";
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || fstat(fd, &opened) != 0 || opened.st_dev != looked.st_dev || opened.st_ino != looked.st_ino) {
        why = fd < 0 ? std::strerror(errno) : "the file was replaced while being opened";
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::unique_ptr<video::MediaInput> locateMedia(const std::string& name, std::string& why) {
    if (startsWith(name, "http://") || startsWith(name, "https://")) return video::MediaInput::fromUrl(name);
    std::string path = startsWith(name, "file://") ? name.substr(7) : name;
    if (path.empty() || path.find('\0') != std::string::npos ||
        (!startsWith(name, "file://") && name.find("://") != std::string::npos)) {
        why = "no such stream";
        return nullptr;
    }
    const int fd = openRegular(path, why);
    return fd < 0 ? nullptr : video::MediaInput::fromFile(fd);
}

}  // namespace nme
