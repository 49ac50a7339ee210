#pragma once
// Streams over an open file ("sys.io.FileInput", "sys.io.FileOutput") and the seek origins
// ("sys.io.FileSeek": SeekBegin, SeekCur, SeekEnd).
#include <cstdio>

#include "runtime/io/Stream.hpp"

namespace rt {

enum class FileSeek : int { SeekBegin = 0, SeekCur = 1, SeekEnd = 2 };

namespace io {
Class* fileSeekEnum();
// A FileSeek value, or its index as a number; anything else is an error.
FileSeek toFileSeek(const Dynamic& value);
}  // namespace io

// The open file both streams share; closing twice is harmless, any use after close is an error.
class FileHandle {
public:
    FileHandle(std::FILE* file, String path) : file_(file), path_(std::move(path)) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    std::FILE* get() const;  // throws when closed
    // Closes without a word: what the file takes no more is the writer's to report.
    void close();
    // Closes and throws when data still pending could not be stored.
    void closeWritten();
    void seek(int64_t offset, FileSeek origin);
    int64_t tell() const;
    bool eof() const { return file_ && std::feof(file_); }
    const String& path() const { return path_; }

private:
    std::FILE* file_;
    String path_;
};

class FileInput : public Input {
    RT_CLASS(FileInput)
public:
    FileInput(std::FILE* file, String path);
    int readByte() override;
    int readBytes(Bytes& s, int pos, int len) override;
    void close() override { file_.close(); }
    void seek(int64_t offset, FileSeek origin) { file_.seek(offset, origin); }
    int64_t tell() const { return file_.tell(); }
    bool eof() const { return file_.eof(); }
    size_t gatherLimit() const override;

private:
    FileHandle file_;
    bool waitsForWriter_;  // a pipe or a device: reads wait in io::readWaiting
};

// Every write the file does not store throws "Could not write <path>: <reason>", at the latest
// from close(). After the first failure the stream is broken: what stdio still buffers is
// dropped, and every later write, flush or seek throws the same error.
class FileOutput : public Output {
    RT_CLASS(FileOutput)
public:
    FileOutput(std::FILE* file, String path) : file_(file, std::move(path)) {}
    void writeByte(int c) override;
    int writeBytes(const Bytes& s, int pos, int len) override;
    void flush() override;
    void close() override;
    void seek(int64_t offset, FileSeek origin);
    int64_t tell() const { return file_.tell(); }

private:
    std::FILE* writable();
    [[noreturn]] void failed();
    FileHandle file_;
    int error_ = 0;  // errno of the first failed write, 0 while none failed
};

}  // namespace rt
