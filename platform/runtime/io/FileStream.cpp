/*
 * Gives scripts byte streams over an open stdio file. FileHandle owns the FILE pointer and the
 * path, and FileInput and FileOutput each wrap one. FileInput reads through io::readWaiting when
 * the file is a pipe or device, and through stdio otherwise. FileOutput turns its first failed
 * write into a lasting error that later calls throw again. Seek origins come from scripts as
 * FileSeek enum values or plain integers and pass through toFileSeek.
 */
#include "runtime/io/FileStream.hpp"

#include <cerrno>
#include <utility>

#include <stdio_ext.h>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/File.hpp"
#include "runtime/io/FilePath.hpp"
#include "runtime/io/InputWait.hpp"

namespace rt {

namespace io {

Class* fileSeekEnum() {
    static Class* c =
        registerEnum("sys.io.FileSeek", {{String("SeekBegin"), 0}, {String("SeekCur"), 0}, {String("SeekEnd"), 0}});
    return c;
}
// Calling fileSeekEnum during static initialisation registers the enum before any script can name
// it.
[[maybe_unused]] static const bool fileSeekRegistered = (fileSeekEnum(), true);

FileSeek toFileSeek(const Dynamic& value) {
    int index = -1;
    if (auto* e = value.as<EnumValue>(); e && e->enumClass() == fileSeekEnum()) index = e->index();
    else if (value.isInt()) index = value.asInt();
    // The 0 to 2 bound also keeps the whence table in FileHandle::seek in range.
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

void FileHandle::closeWritten() {
    if (!file_) return;
    // file_ is cleared before anything can throw, so after a failed close the handle counts as
    // closed and the destructor does not fclose it again.
    std::FILE* f = std::exchange(file_, nullptr);
    // Cleared so that a failure which leaves errno unset is reported as EIO.
    errno = 0;
    int code = std::fflush(f) == 0 ? 0 : (errno != 0 ? errno : EIO);
    // fclose frees the stream whatever it returns, and reports what the system refused last.
    if (std::fclose(f) != 0 && code == 0) code = errno != 0 ? errno : EIO;
    if (code == 0) return;
    errno = code;
    io::throwSystemError("Could not write", path_);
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

FileInput::FileInput(std::FILE* file, String path)
    : file_(file, std::move(path)), waitsForWriter_(file && io::readsWaitHere(file)) {}

int FileInput::readByte() {
    int c;
    if (waitsForWriter_) {
        uint8_t byte;
        c = io::readWaiting(file_.get(), &byte, 1) == 1 ? byte : EOF;
    } else {
        c = std::fgetc(file_.get());
    }
    if (c == EOF) {
        if (std::ferror(file_.get())) io::throwSystemError("Could not read", file_.path());
        // A plain end of file, with no stream error, is reported as end of input rather than as a
        // system error.
        io::throwEof();
    }
    return c;
}

int FileInput::readBytes(Bytes& s, int pos, int len) {
    s.checkRange(pos, len);
    // A zero-length request returns before reading, so it never reports end of input.
    if (len == 0) return 0;
    const size_t n = waitsForWriter_ ? io::readWaiting(file_.get(), s.data() + pos, size_t(len))
                                     : std::fread(s.data() + pos, 1, size_t(len), file_.get());
    // Only zero bytes means end or error; a short nonzero count is returned as it is.
    if (n == 0) {
        if (std::ferror(file_.get())) io::throwSystemError("Could not read", file_.path());
        io::throwEof();
    }
    return int(n);
}

// Read on every call, so a change to maxReadBytes applies to streams already open.
size_t FileInput::gatherLimit() const { return File::readLimit(); }

std::FILE* FileOutput::writable() {
    std::FILE* f = file_.get();
    // get() runs first, so a closed stream throws "File is closed" ahead of any stored write
    // error.
    if (error_ != 0) {
        errno = error_;
        io::throwSystemError("Could not write", file_.path());
    }
    return f;
}

void FileOutput::failed() {
    error_ = errno != 0 ? errno : EIO;
    // Bytes stdio still holds would go out at a later flush, after the ones that were lost.
    __fpurge(file_.get());
    errno = error_;
    io::throwSystemError("Could not write", file_.path());
}

void FileOutput::writeByte(int c) {
    std::FILE* f = writable();
    errno = 0;
    // Only the low byte is written: 0x141 goes out as 0x41.
    if (std::fputc(c & 0xFF, f) == EOF) failed();
}

int FileOutput::writeBytes(const Bytes& s, int pos, int len) {
    s.checkRange(pos, len);
    std::FILE* f = writable();
    if (len == 0) return 0;
    errno = 0;
    // A short count is an error, never a pause: stdio has already retried what it could.
    if (std::fwrite(s.data() + pos, 1, size_t(len), f) != size_t(len)) failed();
    return len;
}

void FileOutput::flush() {
    std::FILE* f = writable();
    errno = 0;
    if (std::fflush(f) != 0) failed();
}

void FileOutput::close() {
    // A failure already thrown is not thrown again: what was lost is dropped with the handle.
    if (error_ != 0) file_.close();
    else file_.closeWritten();
}

void FileOutput::seek(int64_t offset, FileSeek origin) {
    // Seeking flushes, so what it would store is checked like any flush first.
    flush();
    file_.seek(offset, origin);
}

RT_REGISTER(FileInput, "sys.io.FileInput", [](ClassBuilder<FileInput>& b) {
    b.extends<Input>()
        .method("seek(p: Int, pos: FileSeek): Void", 2,
                [](FileInput& self, Args a) -> Dynamic {
                    self.seek(arg(a, 0).asInt64(), io::toFileSeek(arg(a, 1)));
                    return {};
                })
        .method<&FileInput::tell>("tell")
        .method<&FileInput::eof>("eof");
});

RT_REGISTER(FileOutput, "sys.io.FileOutput", [](ClassBuilder<FileOutput>& b) {
    b.extends<Output>()
        .method("seek(p: Int, pos: FileSeek): Void", 2,
                [](FileOutput& self, Args a) -> Dynamic {
                    self.seek(arg(a, 0).asInt64(), io::toFileSeek(arg(a, 1)));
                    return {};
                })
        .method<&FileOutput::tell>("tell");
});

}  // namespace rt
