#include "runtime/io/File.hpp"

#include <cerrno>
#include <memory>

#include <sys/stat.h>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/FilePath.hpp"
#include "runtime/io/FileReplace.hpp"
#include "runtime/io/IoArgs.hpp"

namespace rt {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr open(const String& path, const char* mode, const char* failure) {
    std::string p = io::checkedPath(path);
    std::FILE* f = std::fopen(p.c_str(), mode);
    if (!f) io::throwSystemError(failure, path);
    return FilePtr(f);
}

std::vector<uint8_t> readWhole(const String& path) {
    FilePtr f = open(path, "rb", "Could not read file");
    std::vector<uint8_t> data;
    uint8_t block[1 << 14];
    for (;;) {
        size_t n = std::fread(block, 1, sizeof block, f.get());
        data.insert(data.end(), block, block + n);
        if (n < sizeof block) break;
    }
    if (std::ferror(f.get())) io::throwSystemError("Could not read file", path);
    return data;
}

void writeWhole(const String& path, const void* data, size_t length) {
    io::replaceFile(path, [&](std::FILE* f) {
        if (length > 0 && std::fwrite(data, 1, length, f) != length) io::throwSystemError("Could not write file", path);
    });
}

}  // namespace

String File::getContent(const String& path) {
    auto data = readWhole(path);
    return String(reinterpret_cast<const char*>(data.data()), data.size());
}

void File::saveContent(const String& path, const String& content) {
    if (content.isNull()) throwError(String("Could not write file ") + path + ": null content");
    writeWhole(path, content.data(), content.length());
}

Ref<Bytes> File::getBytes(const String& path) { return make<Bytes>(readWhole(path)); }

void File::saveBytes(const String& path, const Bytes& bytes) { writeWhole(path, bytes.data(), bytes.size()); }

Ref<FileInput> File::read(const String& path, bool) {
    return make<FileInput>(open(path, "rb", "Could not read file").release(), path);
}

Ref<FileOutput> File::write(const String& path, bool) {
    return make<FileOutput>(open(path, "wb", "Could not write file").release(), path);
}

Ref<FileOutput> File::append(const String& path, bool) {
    return make<FileOutput>(open(path, "ab", "Could not append to file").release(), path);
}

Ref<FileOutput> File::update(const String& path, bool) {
    std::string p = io::checkedPath(path);
    std::FILE* f = std::fopen(p.c_str(), "r+b");
    if (!f && errno == ENOENT) f = std::fopen(p.c_str(), "w+b");
    if (!f) io::throwSystemError("Could not update file", path);
    return make<FileOutput>(f, path);
}

// A copy onto the source itself has nothing to change.
static bool sameFile(std::FILE* src, const String& dstPath) {
    struct stat a {}, b {};
    std::string p = io::checkedPath(dstPath);
    return fstat(fileno(src), &a) == 0 && ::stat(p.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void File::copy(const String& srcPath, const String& dstPath) {
    FilePtr src = open(srcPath, "rb", "Could not read file");
    if (sameFile(src.get(), dstPath)) return;
    io::replaceFile(dstPath, [&](std::FILE* dst) {
        uint8_t block[1 << 14];
        for (;;) {
            size_t n = std::fread(block, 1, sizeof block, src.get());
            if (n > 0 && std::fwrite(block, 1, n, dst) != n) io::throwSystemError("Could not write file", dstPath);
            if (n < sizeof block) break;
        }
        if (std::ferror(src.get())) io::throwSystemError("Could not read file", srcPath);
    });
}

RT_REGISTER(File, "sys.io.File", [](ClassBuilder<File>& b) {
    b.staticMethod<&File::getContent>("getContent(path)")
     .staticMethod<&File::saveContent>("saveContent(path, content)")
     .staticMethod<&File::getBytes>("getBytes(path)")
     .staticMethod("saveBytes(path: String, bytes: Bytes): Void", 2, [](Args a) -> Dynamic {
         File::saveBytes(fromDynamic<String>(arg(a, 0)), io::requireArg<Bytes>(a, 1, "Bytes"));
         return {};
     })
     .staticMethod<&File::read>("read(path, binary)")
     .staticMethod<&File::write>("write(path, binary)")
     .staticMethod<&File::append>("append(path, binary)")
     .staticMethod<&File::update>("update(path, binary)")
     .staticMethod<&File::copy>("copy(srcPath, dstPath)");
});

}  // namespace rt
