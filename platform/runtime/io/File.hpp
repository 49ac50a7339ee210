#pragma once
// Whole-file reads and writes and the opening of file streams ("sys.io.File"). A file that cannot
// be opened, read or written is a thrown text naming the path and the system's reason.
#include <atomic>

#include "runtime/io/FileStream.hpp"

namespace rt {

class File : public Object {
    RT_CLASS(File)
public:
    static String getContent(const String& path);
    static void saveContent(const String& path, const String& content);
    static Ref<Bytes> getBytes(const String& path);
    // The whole of a regular file, for loaders of images, sounds, fonts and models: a folder,
    // device, pipe or socket is refused before anything is read from it, and so is a file past
    // the read limit. Not offered to scripts, whose getBytes reads what a device gives.
    static Ref<Bytes> getRegularBytes(const String& path);
    static void saveBytes(const String& path, const Bytes& bytes);
    // `binary` is accepted for the callers' sake; files are always read and written as bytes.
    static Ref<FileInput> read(const String& path, bool binary = true);
    static Ref<FileOutput> write(const String& path, bool binary = true);  // truncates
    static Ref<FileOutput> append(const String& path, bool binary = true);
    // Writes anywhere in the existing contents; creates the file when missing.
    static Ref<FileOutput> update(const String& path, bool binary = true);
    static void copy(const String& srcPath, const String& dstPath);

    // The most bytes one read gathers: a whole-file read, or readAll, readLine, readUntil or read
    // on a file stream. A device or pipe has no end to stop at. Zero or negative turns it off,
    // up to the largest value a read can make. Script threads read and set it at once.
    static inline std::atomic<int> maxReadBytes{1 << 30};
    static size_t readLimit() {
        const int limit = maxReadBytes.load(std::memory_order_relaxed);
        return limit > 0 ? size_t(limit) : Input::kLargestValue;
    }
};

}  // namespace rt
