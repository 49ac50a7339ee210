#include "runtime/io/FileStream.hpp"

#include <cerrno>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/FilePath.hpp"

namespace rt {

namespace io {

Class* fileSeekEnum() {
    static Class* c = registerEnum("sys.io.FileSeek",
                                   {{String("SeekBegin"), 0}, {String("SeekCur"), 0}, {String("SeekEnd"), 0}});
    return c;
}
[[maybe_unused]] static const bool fileSeekRegistered = (fileSeekEnum(), true);

FileSeek toFileSeek(const Dynamic& value) {
    int index = -1;
    if (auto* e = value.as<EnumValue>(); e && e->enumClass() == fileSeekEnum()) index = e->index();
    else if (value.isInt()) index = value.asInt();
    if (index < 0 || index > 2) throwError(String("Invalid seek origin: ") + rt::toString(value));
    return FileSeek(index);
}

}  // namespace io

std::FILE* FileHandle::get() const {
    if (!file_) throwError(String("File is closed: ") + path_);
    return file_;
}

void FileHandle::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void FileHandle::seek(int64_t offset, FileSeek origin) {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (fseeko(get(), off_t(offset), whence[int(origin)]) != 0) io::throwSystemError("Could not seek in", path_);
}

int64_t FileHandle::tell() const {
    off_t p = ftello(get());
    if (p < 0) io::throwSystemError("Could not tell the position in", path_);
    return int64_t(p);
}

int FileInput::readByte() {
    int c = std::fgetc(file_.get());
    if (c == EOF) {
        if (std::ferror(file_.get())) io::throwSystemError("Could not read", file_.path());
        io::throwEof();
    }
    return c;
}

int FileInput::readBytes(Bytes& s, int pos, int len) {
    s.checkRange(pos, len);
    if (len == 0) return 0;
    size_t n = std::fread(s.data() + pos, 1, size_t(len), file_.get());
    if (n == 0) {
        if (std::ferror(file_.get())) io::throwSystemError("Could not read", file_.path());
        io::throwEof();
    }
    return int(n);
}

void FileOutput::writeByte(int c) {
    if (std::fputc(c & 0xFF, file_.get()) == EOF) io::throwSystemError("Could not write", file_.path());
}

int FileOutput::writeBytes(const Bytes& s, int pos, int len) {
    s.checkRange(pos, len);
    if (len == 0) return 0;
    size_t n = std::fwrite(s.data() + pos, 1, size_t(len), file_.get());
    if (n == 0) io::throwSystemError("Could not write", file_.path());
    return int(n);
}

void FileOutput::flush() {
    if (std::fflush(file_.get()) != 0) io::throwSystemError("Could not write", file_.path());
}

RT_REGISTER(FileInput, "sys.io.FileInput", [](ClassBuilder<FileInput>& b) {
    b.extends<Input>()
     .method("seek", 2, [](FileInput& self, Args a) -> Dynamic {
         self.seek(arg(a, 0).asInt64(), io::toFileSeek(arg(a, 1)));
         return {};
     })
     .method<&FileInput::tell>("tell")
     .method<&FileInput::eof>("eof");
});

RT_REGISTER(FileOutput, "sys.io.FileOutput", [](ClassBuilder<FileOutput>& b) {
    b.extends<Output>()
     .method("seek", 2, [](FileOutput& self, Args a) -> Dynamic {
         self.seek(arg(a, 0).asInt64(), io::toFileSeek(arg(a, 1)));
         return {};
     })
     .method<&FileOutput::tell>("tell");
});

}  // namespace rt
