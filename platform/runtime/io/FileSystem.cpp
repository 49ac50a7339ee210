/*
 * Implements sys.FileSystem as static methods. Each one is a thin call to POSIX or std::filesystem
 * on a path that first passes through io::checkedPath. System failures become thrown texts through
 * io::throwSystemError or throwError, while exists, isDirectory and fullPath answer false or null
 * instead. exists, stat and isDirectory follow symbolic links, as they use stat.
 */
#include "runtime/io/FileSystem.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/Date.hpp"
#include "runtime/io/FilePath.hpp"

namespace rt {

namespace {

Ref<Date> dateOf(const struct timespec& t) {
    // Milliseconds, with the nanoseconds cut down to whole milliseconds: 5 s and 1999999 ns give
    // 5001.
    return Date::fromTime(double(t.tv_sec) * 1000.0 + double(t.tv_nsec / 1000000));
}

}  // namespace

bool FileSystem::exists(const String& path) {
    struct stat s {};
    // Any stat failure, including a denied search or a dangling link, answers false.
    return ::stat(io::checkedPath(path).c_str(), &s) == 0;
}

void FileSystem::rename(const String& path, const String& newPath) {
    if (std::rename(io::checkedPath(path).c_str(), io::checkedPath(newPath).c_str()) != 0)
        io::throwSystemError("Could not rename", path + " to " + newPath);
}

Ref<Anon> FileSystem::stat(const String& path) {
    struct stat s {};
    if (::stat(io::checkedPath(path).c_str(), &s) != 0) io::throwSystemError("Could not stat", path);
    return makeAnon({{String("gid"), int64_t(s.st_gid)},
                     {String("uid"), int64_t(s.st_uid)},
                     {String("atime"), dateOf(s.st_atim)},
                     {String("mtime"), dateOf(s.st_mtim)},
                     {String("ctime"), dateOf(s.st_ctim)},
                     {String("size"), int64_t(s.st_size)},
                     {String("dev"), int64_t(s.st_dev)},
                     {String("ino"), int64_t(s.st_ino)},
                     {String("nlink"), int64_t(s.st_nlink)},
                     {String("rdev"), int64_t(s.st_rdev)},
                     {String("mode"), int64_t(s.st_mode)}});
}

String FileSystem::fullPath(const String& relPath) {
    // With a null buffer, realpath allocates the result, which is freed below once copied into a
    // String.
    char* resolved = realpath(io::checkedPath(relPath).c_str(), nullptr);
    // Every failure, not only a missing path, gives a null String.
    if (!resolved) return String();
    String out(resolved);
    std::free(resolved);
    return out;
}

String FileSystem::absolutePath(const String& relPath) {
    std::error_code error;
    std::filesystem::path p = std::filesystem::absolute(io::checkedPath(relPath), error);
    if (error) throwError(String("Could not make an absolute path of ") + relPath + ": " + error.message());
    // lexically_normal drops "." and ".." segments by text alone: "/w/x/../y" becomes "/w/y".
    std::string text = p.lexically_normal().string();
    // A trailing slash left by normalising ("/w/x/.." gives "/w/") is removed, but "/" alone
    // stays.
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return String(text);
}

bool FileSystem::isDirectory(const String& path) {
    struct stat s {};
    return ::stat(io::checkedPath(path).c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

void FileSystem::createDirectory(const String& path) {
    std::error_code error;
    std::filesystem::create_directories(io::checkedPath(path), error);
    if (error) throwError(String("Could not create directory ") + path + ": " + error.message());
    // Whatever create_directories reports, the path must name a folder afterwards; a file in its
    // place throws "File exists".
    if (!isDirectory(path)) throwError(String("Could not create directory ") + path + ": File exists");
}

void FileSystem::deleteFile(const String& path) {
    std::string p = io::checkedPath(path);
    // unlink removes no folder on Linux either, but says so less plainly.
    if (isDirectory(path)) throwError(String("Could not delete file ") + path + ": Is a directory");
    if (::unlink(p.c_str()) != 0) io::throwSystemError("Could not delete file", path);
}

void FileSystem::deleteDirectory(const String& path) {
    if (::rmdir(io::checkedPath(path).c_str()) != 0) io::throwSystemError("Could not delete directory", path);
}

Ref<Array> FileSystem::readDirectory(const String& path) {
    DIR* dir = opendir(io::checkedPath(path).c_str());
    if (!dir) io::throwSystemError("Could not read directory", path);
    std::vector<String> names;
    while (struct dirent* e = readdir(dir)) {
        std::string_view name(e->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    // The folder is closed before sorting, once every name has been copied out.
    closedir(dir);
    // The order is String's own comparison, not the order in which readdir returned the entries.
    std::sort(names.begin(), names.end());
    auto out = makeArray();
    for (auto& n : names) out->push(n);
    return out;
}

RT_REGISTER(FileSystem, "sys.FileSystem", [](ClassBuilder<FileSystem>& b) {
    b.staticMethod<&FileSystem::exists>("exists(path)")
        .staticMethod<&FileSystem::rename>("rename(path, newPath)")
        .staticMethod<&FileSystem::stat>("stat(path)")
        .staticMethod<&FileSystem::fullPath>("fullPath(relPath)")
        .staticMethod<&FileSystem::absolutePath>("absolutePath(relPath)")
        .staticMethod<&FileSystem::isDirectory>("isDirectory(path)")
        .staticMethod<&FileSystem::createDirectory>("createDirectory(path)")
        .staticMethod<&FileSystem::deleteFile>("deleteFile(path)")
        .staticMethod<&FileSystem::deleteDirectory>("deleteDirectory(path)")
        .staticMethod<&FileSystem::readDirectory>("readDirectory(path)");
});

}  // namespace rt
