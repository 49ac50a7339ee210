#pragma once
// The texts of a page server's ".lua" pages (or the bytes of its small files), kept by the
// identity of the file they were read from (device, inode, size, modification and change times):
// an unchanged file is served from here without being opened or read, and any change to it is
// seen on the next request.
#include <sys/stat.h>

#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "runtime/core/String.hpp"

namespace kestrin::net {

class PageTexts {
public:
    // At most this many texts, and this many bytes of them, are kept; past either, all are dropped.
    static constexpr size_t kMostPages = 256;
    static constexpr size_t kMostBytes = 16 << 20;

    // The text kept for `path` when `status` is still that of the file it was read from; null
    // otherwise.
    rt::String find(const std::string& path, const struct stat& status) const;
    // Keeps `text`, read from `path` whose status was `status` before the read. A file changed
    // within the last moments is not kept: a second change in the same clock tick could leave
    // its times as they were.
    void keep(const std::string& path, const struct stat& status, const rt::String& text);
    // Whether a file of this status was changed long enough ago to be kept.
    static bool settled(const struct stat& status);

private:
    struct Entry {
        dev_t device;
        ino_t inode;
        off_t size;
        struct timespec modified;
        struct timespec changed;
        rt::String text;
    };
    static bool same(const Entry& entry, const struct stat& status);

    mutable std::shared_mutex lock_;  // finds, on every socket thread, do not wait for each other
    std::unordered_map<std::string, Entry> pages_;
    size_t bytes_ = 0;
};

}  // namespace kestrin::net
