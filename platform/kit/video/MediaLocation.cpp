/*
 * Turns a NetStream name into a media input: web addresses go to the URL reader, and other names
 * are opened as regular local files, with any failure put into why.
 */
#include "kit/video/MediaLocation.hpp"

#include <cstring>

#include "runtime/io/FilePath.hpp"

namespace nme {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

int openRegular(const std::string& path, std::string& why) {
    const rt::io::RegularOpen r = rt::io::openRegular(path);
    switch (r.failure) {
        case rt::io::RegularOpen::Failure::None:
            break;
        case rt::io::RegularOpen::Failure::System:
            why = std::strerror(r.error);
            break;
        case rt::io::RegularOpen::Failure::NotRegular:
            why = "not a regular file";
            break;
        case rt::io::RegularOpen::Failure::Replaced:
            why = "the file was replaced while being opened";
            break;
    }
    // Each failure case only sets why; the caller tells failure by a negative descriptor.
    return r.fd;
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
