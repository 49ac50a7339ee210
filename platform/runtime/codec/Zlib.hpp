#pragma once
// Deflate and inflate: a stream that moves data between caller buffers step by step, and
// one-shot helpers. Inflating outside data is bounded by the caller's limit, so a small input
// that expands without end is an error, not a memory exhaustion.
#include <cstdint>
#include <vector>

#include "runtime/codec/Digest.hpp"

struct z_stream_s;

namespace rt::zlib {

// Zlib: RFC 1950 header and Adler-32 trailer; Raw: bare RFC 1951 blocks, as zip entries hold.
enum class Format { Zlib, Raw };

inline constexpr int kDefaultLevel = -1;
inline constexpr size_t kDefaultInflateLimit = size_t(256) << 20;

class ZStream {
public:
    enum class Mode { Deflate, Inflate };
    // `level` (-1 = default, 0..9) counts for Deflate only. `windowBits` as zlib takes them:
    // 8..15 zlib format, -8..-15 raw, +16 gzip (and +32 detect, for Inflate).
    ZStream(Mode mode, int level, int windowBits);
    static int windowBitsOf(Format format);
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
    ~ZStream();

    struct Step {
        bool done = false;  // the end of the stream was reached (inflate) or written (deflate)
        size_t read = 0;
        size_t written = 0;
    };
    // One step with zlib's flush value (Z_NO_FLUSH ... Z_BLOCK). Lack of room or of input is
    // no error: the step just moves less. A gzip inflater reads members one after another, as
    // gzip writes them when files are joined: the stream is done at the end of a member that
    // no further member follows in the input (a lone 0x1f after it is left unread until more
    // input shows what it starts).
    Step run(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength, int flush);
    void close();
    bool closed() const { return stream_ == nullptr; }
    Mode mode() const { return mode_; }

private:
    Step runOnce(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength, int flush);

    Mode mode_;
    bool gzipMembers_;  // an inflater of the gzip format (or of either, detected)
    bool ended_ = false;  // the last step reached the end of a stream
    z_stream_s* stream_;
};

std::vector<uint8_t> deflate(ByteSpan data, int level = kDefaultLevel, Format format = Format::Zlib);
// Throws for data that is not one complete stream and when the result would pass maxOutput.
// Bytes after the end of the stream are left alone; `consumed`, when given, says where it ended.
std::vector<uint8_t> inflate(ByteSpan data, size_t maxOutput = kDefaultInflateLimit, Format format = Format::Zlib,
                             size_t* consumed = nullptr);

}  // namespace rt::zlib
