#pragma once
// Where a stream's bytes come from, opened as a container: a regular file the caller opened, a
// block of memory, or an http(s) address read by the library's own client. Only the usual
// video containers are read, and an address may reach nothing but http(s): a playlist or a
// concatenation list naming other files or protocols is refused.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVIOContext;

namespace nme::video {

class MediaInput {
public:
    // Takes `fd` (closed with the input).
    static std::unique_ptr<MediaInput> fromFile(int fd);
    // The bytes must outlive the input.
    static std::unique_ptr<MediaInput> fromMemory(const uint8_t* data, size_t size);
    static std::unique_ptr<MediaInput> fromUrl(std::string url);
    ~MediaInput();

    // Opens the container and reads its stream headers; false with the reason. A raised `stop`
    // ends a wait on the network.
    bool open(std::string& why, const std::atomic<bool>* stop = nullptr);
    AVFormatContext* format() const { return format_; }
    // The open failed because the address answered nothing (no server, no such file on it),
    // not because what came is no video.
    bool notFound() const { return notFound_; }

    int64_t bytesRead() const;
    int64_t bytesTotal() const;

    struct Source;

private:
    MediaInput() = default;
    std::unique_ptr<Source> source_;
    std::string url_;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    const std::atomic<bool>* stop_ = nullptr;
    bool notFound_ = false;
};

}  // namespace nme::video
