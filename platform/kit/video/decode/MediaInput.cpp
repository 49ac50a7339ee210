/*
 * Opens a container through the library from one of two sources. A Source gives custom I/O over a
 * file descriptor, read with pread at its own position, or over memory; otherwise the URL goes to
 * the library's own client. Whitelists limit the demuxers to kContainers and the protocols to none
 * for a Source or http(s) for a URL. An interrupt callback reads the caller's stop flag. The
 * furthest byte a Source has reached is atomic, so bytesRead() can be called from a thread other
 * than the reader.
 */
#include "kit/video/decode/MediaInput.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/video/decode/AvLibrary.hpp"

namespace nme::video {

namespace {

// Demuxers of the containers a player is asked to play; none that opens further files.
constexpr const char* kContainers = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,ogg,flv,avi,mpegts,mp3,wav,aac";
// This is the buffer size handed to the library's I/O context, which then holds it; the destructor
// frees it through io_->buffer.
constexpr int kBlock = 64 * 1024;

}  // namespace

// Random access to the bytes of a file or of memory.
struct MediaInput::Source {
    int fd = -1;
    const uint8_t* data = nullptr;
    int64_t size = 0;
    int64_t position = 0;
    // read holds the furthest position reached, and it is atomic because bytesRead() may run on
    // another thread.
    std::atomic<int64_t> read{0};

    ~Source() {
        if (fd >= 0) ::close(fd);
    }
    // Returns the bytes read, AVERROR_EOF when none remain, or AVERROR(EIO) on a read error. pread
    // is retried when interrupted by a signal and never moves the descriptor's own offset.
    int take(uint8_t* buffer, int n) {
        int got = 0;
        if (data) {
            got = int(std::min<int64_t>(n, size - position));
            if (got > 0) std::memcpy(buffer, data + position, size_t(got));
        } else {
            ssize_t r;
            do r = ::pread(fd, buffer, size_t(n), position);
            while (r < 0 && errno == EINTR);
            if (r < 0) return AVERROR(EIO);
            got = int(r);
        }
        if (got <= 0) return AVERROR_EOF;
        position += got;
        // The maximum keeps the count from falling back after a seek backwards.
        read.store(std::max(read.load(std::memory_order_relaxed), position), std::memory_order_relaxed);
        return got;
    }
    int64_t moveTo(int64_t offset, int whence) {
        // AVSEEK_SIZE asks only for the total size. Masking with 3 drops the other flag bits, and
        // a position past the end is allowed, so the next take() returns end of file.
        if (whence & AVSEEK_SIZE) return size;
        int64_t to = (whence & 3) == SEEK_CUR ? position + offset : (whence & 3) == SEEK_END ? size + offset : offset;
        if (to < 0) return AVERROR(EINVAL);
        position = to;
        return to;
    }
};

std::unique_ptr<MediaInput> MediaInput::fromFile(int fd) {
    std::unique_ptr<MediaInput> input(new MediaInput);
    input->source_ = std::make_unique<Source>();
    input->source_->fd = fd;
    struct stat s {};
    // If fstat fails, size stays 0, and both AVSEEK_SIZE and bytesTotal() report 0.
    if (fstat(fd, &s) == 0) input->source_->size = s.st_size;
    return input;
}

std::unique_ptr<MediaInput> MediaInput::fromMemory(const uint8_t* data, size_t size) {
    std::unique_ptr<MediaInput> input(new MediaInput);
    input->source_ = std::make_unique<Source>();
    input->source_->data = data;
    input->source_->size = int64_t(size);
    return input;
}

std::unique_ptr<MediaInput> MediaInput::fromUrl(std::string url) {
    std::unique_ptr<MediaInput> input(new MediaInput);
    input->url_ = std::move(url);
    return input;
}

MediaInput::~MediaInput() {
    const AvCalls* a = av();
    if (!a) return;
    if (format_) a->format->closeInput(&format_);
    if (io_) {
        a->util->free(io_->buffer);
        a->format->ioContextFree(&io_);
    }
}

bool MediaInput::open(std::string& why, const std::atomic<bool>* stop) {
    const char* missing = "";
    const AvCalls* a = av(&missing);
    if (!a) {
        // When av() gives no calls, the text it left in missing becomes the reason.
        why = missing;
        return false;
    }
    stop_ = stop;
    format_ = a->format->allocContext();
    if (!format_) {
        why = "out of memory";
        return false;
    }
    // The lambda captures nothing, so it converts to the plain function pointer the library takes.
    // A nonzero return aborts a blocking read or connect.
    format_->interrupt_callback.callback = [](void* self) {
        const std::atomic<bool>* stop = static_cast<MediaInput*>(self)->stop_;
        return int(stop && stop->load(std::memory_order_relaxed));
    };
    format_->interrupt_callback.opaque = this;
    AVDictionary* options = nullptr;
    a->util->dictSet(&options, "format_whitelist", kContainers, 0);
    if (source_) {
        auto* buffer = static_cast<unsigned char*>(a->util->malloc(kBlock));
        io_ = buffer ? a->format->ioAllocContext(
                           buffer, kBlock, 0, source_.get(),
                           [](void* s, uint8_t* b, int n) { return static_cast<Source*>(s)->take(b, n); }, nullptr,
                           [](void* s, int64_t o, int w) { return static_cast<Source*>(s)->moveTo(o, w); })
                     : nullptr;
        if (!io_) {
            a->util->free(buffer);
            a->util->dictFree(&options);
            why = "out of memory";
            return false;
        }
        format_->pb = io_;
        // With the custom I/O flag, closing the input leaves io_ alone, so the destructor frees it
        // and its buffer itself.
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Nothing the container names is opened beside it.
        a->util->dictSet(&options, "protocol_whitelist", "none", 0);
    } else {
        a->util->dictSet(&options, "protocol_whitelist", "http,https,tcp,tls", 0);
    }
    // A Source needs no file name, since its bytes come through pb.
    int r = a->format->openInput(&format_, source_ ? "" : url_.c_str(), nullptr, &options);
    a->util->dictFree(&options);
    if (r < 0) {
        // A failed open frees the context.
        format_ = nullptr;
        // Only an address can be not found, and data that arrived but is not a readable container
        // does not count.
        notFound_ = !source_ && r != AVERROR_INVALIDDATA;
        why = r == AVERROR_INVALIDDATA ? "the file is not a video this player reads" : avError(r);
        return false;
    }
    r = a->format->findStreamInfo(format_, nullptr);
    if (r < 0) {
        why = "the streams cannot be read: " + avError(r);
        return false;
    }
    return true;
}

int64_t MediaInput::bytesRead() const {
    if (source_) return source_->read.load(std::memory_order_relaxed);
    // For an address, the count comes from the library's own I/O context.
    return format_ && format_->pb ? format_->pb->bytes_read : 0;
}

int64_t MediaInput::bytesTotal() const {
    if (source_) return source_->size;
    const AvCalls* a = av();
    // The library's size is negative when it is unknown, such as for a stream of unknown length,
    // and is reported as 0.
    int64_t size = a && format_ && format_->pb ? a->format->ioSize(format_->pb) : 0;
    return size > 0 ? size : 0;
}

}  // namespace nme::video
