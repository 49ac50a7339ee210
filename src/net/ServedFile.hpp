#pragma once
// Opening what a request names below the page server's root, in as few system calls as the path
// allows: one open that refuses every link, then fstat. Only a path with a link in it is resolved
// in full and checked to stay below the root; what is opened is the descriptor's file, so nothing
// swapped in between the check and the open is ever served.
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace kestrin::net {

class ServedFile {
public:
    enum class Kind {
        regular,  // open for reading
        directory,  // open; `path` is its canonical form when a link led there
        other,  // a pipe, device or socket: never read
        missing,  // nothing there (or a name that cannot be opened)
        outside,  // a link leads out of the root
        failed,  // could not be opened or examined (no permission, say): the server's failure
    };

    // Whether a regular file is opened for reading at once, or only looked at (its status and a
    // descriptor that reads nothing) until `openForReading`.
    enum class Open { reading, looking };

    // `root` is canonical and ends in "/"; `path` starts with it and no ".." in it climbs out.
    ServedFile(const std::string& root, std::string path, Open open = Open::reading);
    ~ServedFile();
    ServedFile(const ServedFile&) = delete;
    ServedFile& operator=(const ServedFile&) = delete;

    Kind kind() const { return kind_; }
    int fd() const { return fd_; }
    const struct stat& status() const { return status_; }
    const std::string& path() const { return path_; }
    // Hands the descriptor over; the caller closes it.
    int release();
    // A regular file only looked at: a reading descriptor of it, which the caller closes (-1 with
    // errno set when it cannot be had).
    int openForReading() const { return reopenForReading(fd_); }
    // A regular file only looked at is opened for reading in its place, as Open::reading would
    // have done (its kind may change when that fails).
    void openLooked();

private:
    static int openWithoutLinks(const std::string& path, int flags);
    // A reading descriptor of what `pathFd` names, which was found to be a regular file.
    int reopenForReading(int pathFd) const;
    void take(int fd, Open open);

    Kind kind_ = Kind::missing;
    int fd_ = -1;
    bool reading_ = false;  // fd_ reads the file (else it only names it)
    struct stat status_ {};
    std::string path_;
};

}  // namespace kestrin::net
