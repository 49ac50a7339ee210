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
    void close();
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
    FileInput(std::FILE* file, String path) : file_(file, std::move(path)) {}
    int readByte() override;
    int readBytes(Bytes& s, int pos, int len) override;
    void close() override { file_.close(); }
    void seek(int64_t offset, FileSeek origin) { file_.seek(offset, origin); }
    int64_t tell() const { return file_.tell(); }
    bool eof() const { return file_.eof(); }

private:
    FileHandle file_;
};

class FileOutput : public Output {
    RT_CLASS(FileOutput)
public:
    FileOutput(std::FILE* file, String path) : file_(file, std::move(path)) {}
    void writeByte(int c) override;
    int writeBytes(const Bytes& s, int pos, int len) override;
    void flush() override;
    void close() override { file_.close(); }
    void seek(int64_t offset, FileSeek origin) { file_.seek(offset, origin); }
    int64_t tell() const { return file_.tell(); }

private:
    FileHandle file_;
};

}  // namespace rt
