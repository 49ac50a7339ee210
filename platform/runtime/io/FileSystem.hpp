#pragma once
// Queries and changes of files and folders ("sys.FileSystem"). Failures are thrown texts naming
// the path and the system's reason.
#include "runtime/core/Containers.hpp"

namespace rt {

class FileSystem : public Object {
    RT_CLASS(FileSystem)
public:
    static bool exists(const String& path);
    static void rename(const String& path, const String& newPath);
    // A record {gid, uid, atime, mtime, ctime (Dates), size, dev, ino, nlink, rdev, mode}.
    static Ref<Anon> stat(const String& path);
    // The canonical path with links resolved; null when the path does not exist.
    static String fullPath(const String& relPath);
    // The path made absolute against the working folder, without touching the disk.
    static String absolutePath(const String& relPath);
    // False for a missing path.
    static bool isDirectory(const String& path);
    // Creates the missing parents too; an existing folder is fine.
    static void createDirectory(const String& path);
    static void deleteFile(const String& path);
    // Only an empty folder.
    static void deleteDirectory(const String& path);
    // Names of the entries, without "." and "..", in name order.
    static Ref<Array> readDirectory(const String& path);
};

}  // namespace rt
