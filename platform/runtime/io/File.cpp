/*
 * Reads and writes whole files and opens file streams. Whole reads go through readBlocks, which
 * enforces File::readLimit; readWhole serves any openable path and readRegular only regular files.
 * Whole writes and copies go through io::replaceFile. The stream openers hand their FILE over to a
 * FileInput or a FileOutput.
 */
#include "runtime/io/File.hpp"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/FilePath.hpp"
#include "runtime/io/FileReplace.hpp"
#include "runtime/io/InputWait.hpp"
#include "runtime/io/IoArgs.hpp"

namespace rt {

namespace {

// Lets FilePtr close the file on every way out, including a throw.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr open(const String& path, int flags, const char* mode, const char* failure) {
    std::FILE* f = io::openFile(io::checkedPath(path), flags, mode);
    // The error message is built from failure and path.
    if (!f) io::throwSystemError(failure, path);
    return FilePtr(f);
}

[[noreturn]] void throwTooLarge(const String& path) {
    throwError(String("Could not read file ") + path + ": more than the read limit of " +
               String::fromInt(int64_t(File::readLimit())) + " bytes");
}

// The size of a regular file, or -1 for anything else (a device, a pipe, a socket).
int64_t regularSize(std::FILE* f) {
    struct stat s {};
    // A failed fstat also counts as not regular.
    return fstat(fileno(f), &s) == 0 && S_ISREG(s.st_mode) ? int64_t(s.st_size) : -1;
}

// Copies the rest of `src` block by block into `sink`; a source without a size of its own (a
// device, a pipe) stops at the read limit instead of running forever.
template <class Sink>
void readBlocks(std::FILE* src, const String& path, bool bounded, Sink&& sink) {
    const size_t limit = File::readLimit();
    const bool waitsForWriter = io::readsWaitHere(src);  // a pipe gives what was written so far
    uint8_t block[1 << 14];
    size_t total = 0;
    for (;;) {
        size_t n = waitsForWriter ? io::readWaiting(src, block, sizeof block) : std::fread(block, 1, sizeof block, src);
        total += n;
        // The total is counted before the block is passed on, so no byte past the limit ever
        // reaches sink.
        if (bounded && total > limit) throwTooLarge(path);
        if (n > 0) sink(block, n);
        // A waiting read ends only on an empty read; fread ends on a short block, which is either
        // end of file or an error, and ferror below tells the two apart.
        if (waitsForWriter ? n == 0 : n < sizeof block) break;
    }
    if (std::ferror(src)) io::throwSystemError("Could not read file", path);
}

std::vector<uint8_t> readWhole(const String& path) {
    FilePtr f = open(path, O_RDONLY, "rb", "Could not read file");
    // A regular file larger than the limit fails before any byte is read; a reported size of 0 or
    // -1 falls through to the bounded block loop.
    if (const int64_t size = regularSize(f.get()); size > 0 && uint64_t(size) > File::readLimit()) throwTooLarge(path);
    std::vector<uint8_t> data;
    readBlocks(f.get(), path, true, [&](const uint8_t* block, size_t n) { data.insert(data.end(), block, block + n); });
    return data;
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "a file of another kind";
}

[[noreturn]] void throwNotRegular(const String& path, mode_t mode) {
    throwError(String("Could not read file ") + path + ": " + kindOf(mode) + ", not a regular file");
}

// Regular files only, opened without effects (io::openRegular).
std::vector<uint8_t> readRegular(const String& path) {
    io::RegularOpen r = io::openRegular(io::checkedPath(path));
    switch (r.failure) {
        case io::RegularOpen::Failure::None:
            break;
        case io::RegularOpen::Failure::System:
            // errno is set to the saved code so the system error reports why openRegular failed.
            errno = r.error;
            io::throwSystemError("Could not read file", path);
        case io::RegularOpen::Failure::NotRegular:
            throwNotRegular(path, r.status.st_mode);
        case io::RegularOpen::Failure::Replaced:
            throwError(String("Could not read file ") + path + ": it was replaced while being opened");
    }
    // On success fdopen takes over r.fd, so closing the FilePtr also closes the descriptor.
    FilePtr f(fdopen(r.fd, "rb"));
    if (!f) {
        const int code = errno;
        ::close(r.fd);
        errno = code;
        io::throwSystemError("Could not read file", path);
    }
    // Checked before reserve, so no allocation beyond the limit is attempted.
    if (uint64_t(r.status.st_size) > File::readLimit()) throwTooLarge(path);
    std::vector<uint8_t> data;
    data.reserve(size_t(r.status.st_size));
    // Bounded all the same: the file may grow while it is read.
    readBlocks(f.get(), path, true, [&](const uint8_t* block, size_t n) { data.insert(data.end(), block, block + n); });
    return data;
}

void writeWhole(const String& path, const void* data, size_t length) {
    io::replaceFile(path, [&](std::FILE* f) {
        // An empty write is skipped; a short write throws inside replaceFile.
        if (length > 0 && std::fwrite(data, 1, length, f) != length) io::throwSystemError("Could not write file", path);
    });
}

}  // namespace

String File::getContent(const String& path) {
    auto data = readWhole(path);
    return String(reinterpret_cast<const char*>(data.data()), data.size());
}

void File::saveContent(const String& path, const String& content) {
    // A null String is refused rather than written as an empty file.
    if (content.isNull()) throwError(String("Could not write file ") + path + ": null content");
    writeWhole(path, content.data(), content.length());
}

Ref<Bytes> File::getBytes(const String& path) { return make<Bytes>(readWhole(path)); }

Ref<Bytes> File::getRegularBytes(const String& path) { return make<Bytes>(readRegular(path)); }

void File::saveBytes(const String& path, const Bytes& bytes) { writeWhole(path, bytes.data(), bytes.size()); }

Ref<FileInput> File::read(const String& path, bool) {
    // release hands the FILE over to FileInput, which owns it from then on; open has already
    // thrown on failure.
    return make<FileInput>(open(path, O_RDONLY, "rb", "Could not read file").release(), path);
}

Ref<FileOutput> File::write(const String& path, bool) {
    return make<FileOutput>(open(path, O_WRONLY | O_CREAT | O_TRUNC, "wb", "Could not write file").release(), path);
}

Ref<FileOutput> File::append(const String& path, bool) {
    return make<FileOutput>(open(path, O_WRONLY | O_CREAT | O_APPEND, "ab", "Could not append to file").release(),
                            path);
}

Ref<FileOutput> File::update(const String& path, bool) {
    std::string p = io::checkedPath(path);
    // An existing file is opened for reading and writing without truncation; only a missing one
    // (ENOENT) is created, and any other error throws.
    std::FILE* f = io::openFile(p, O_RDWR, "r+b");
    if (!f && errno == ENOENT) f = io::openFile(p, O_RDWR | O_CREAT | O_TRUNC, "w+b");
    if (!f) io::throwSystemError("Could not update file", path);
    return make<FileOutput>(f, path);
}

// A copy onto the source itself has nothing to change.
static bool sameFile(std::FILE* src, const String& dstPath) {
    struct stat a {
    }, b{};
    std::string p = io::checkedPath(dstPath);
    // The same device and inode mean the same file, even when it is reached through a different
    // path or link; a destination that does not exist fails stat and gives false.
    return fstat(fileno(src), &a) == 0 && ::stat(p.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void File::copy(const String& srcPath, const String& dstPath) {
    FilePtr src = open(srcPath, O_RDONLY, "rb", "Could not read file");
    if (sameFile(src.get(), dstPath)) return;
    // Regular sources are copied in full; only devices, pipes and the like are held to the read
    // limit.
    const bool bounded = regularSize(src.get()) < 0;
    // replaceFile supplies the destination stream, and each block is written as soon as it is
    // read.
    io::replaceFile(dstPath, [&](std::FILE* dst) {
        readBlocks(src.get(), srcPath, bounded, [&](const uint8_t* block, size_t n) {
            if (std::fwrite(block, 1, n, dst) != n) io::throwSystemError("Could not write file", dstPath);
        });
    });
}

RT_REGISTER(File, "sys.io.File", [](ClassBuilder<File>& b) {
    b.staticMethod<&File::getContent>("getContent(path)")
        .staticMethod<&File::saveContent>("saveContent(path, content)")
        .staticMethod<&File::getBytes>("getBytes(path)")
        .staticMethod("saveBytes(path: String, bytes: Bytes): Void", 2,
                      [](Args a) -> Dynamic {
                          // requireArg refuses a second argument that is not a Bytes.
                          File::saveBytes(fromDynamic<String>(arg(a, 0)), io::requireArg<Bytes>(a, 1, "Bytes"));
                          return {};
                      })
        .staticMethod<&File::read>("read(path, binary)")
        .staticMethod<&File::write>("write(path, binary)")
        .staticMethod<&File::append>("append(path, binary)")
        .staticMethod<&File::update>("update(path, binary)")
        .staticMethod<&File::copy>("copy(srcPath, dstPath)")
        .staticVar<&File::maxReadBytes>("maxReadBytes");
});

}  // namespace rt
