/*
 * Wraps zlib's z_stream in ZStream, which runs one bounded step at a time between caller buffers,
 * and builds the one-shot deflate and inflate on top of it. Each step gives zlib at most kMaxStep
 * bytes of input and of output, and reports how much it read and wrote. For gzip inflaters, run
 * chains concatenated members through runOnce. deflate grows its output until the stream ends.
 * inflate grows its output up to maxOutput, then probes for one more byte to tell a stream that
 * ends exactly at the limit from one that goes past it.
 */
#include "runtime/codec/Zlib.hpp"

#include <zlib.h>

#include <algorithm>

#include "runtime/core/Error.hpp"

namespace rt::zlib {

namespace {

// zlib counts in uInt; larger buffers go through in several steps.
constexpr size_t kMaxStep = size_t(1) << 30;

// Maps a zlib code to a thrown error; any code not listed, such as Z_STREAM_ERROR, gets the
// numbered message.
[[noreturn]] void fail(int code) {
    switch (code) {
        case Z_DATA_ERROR:
            throwError("Invalid compressed data");
        case Z_NEED_DICT:
            throwError("Compressed data needs a preset dictionary");
        case Z_MEM_ERROR:
            throwError("Out of memory in zlib");
        case Z_VERSION_ERROR:
            throwError("Incompatible zlib version");
        default:
            throwError("zlib error " + std::to_string(code));
    }
}

}  // namespace

// Negative window bits select raw deflate, with no header or trailer.
int ZStream::windowBitsOf(Format format) { return format == Format::Raw ? -MAX_WBITS : MAX_WBITS; }

ZStream::ZStream(Mode mode, int level, int windowBits)
    : mode_(mode), gzipMembers_(mode == Mode::Inflate && windowBits > MAX_WBITS) {
    if (mode == Mode::Deflate && (level < -1 || level > 9))
        throwError("Invalid compression level " + std::to_string(level));
    stream_ = new z_stream{};
    const int code = mode == Mode::Deflate ? deflateInit2(stream_, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY)
                                           : inflateInit2(stream_, windowBits);
    // A throwing constructor runs no destructor, so the z_stream is freed here.
    if (code != Z_OK) {
        delete stream_;
        stream_ = nullptr;
        if (code == Z_STREAM_ERROR) throwError("Invalid window bits " + std::to_string(windowBits));
        fail(code);
    }
}

ZStream::~ZStream() { close(); }

void ZStream::close() {
    if (!stream_) return;
    // The End call must match the Init call that set the stream up.
    if (mode_ == Mode::Deflate) deflateEnd(stream_);
    else inflateEnd(stream_);
    delete stream_;
    stream_ = nullptr;
}

ZStream::Step ZStream::run(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength, int flush) {
    // Non-gzip streams need no member chaining: one zlib call per step.
    if (!gzipMembers_) return runOnce(in, inLength, out, outLength, flush);
    if (!stream_) throwError("Stream is closed");
    Step total;
    for (;;) {
        if (ended_) {
            const size_t left = inLength - total.read;
            // One byte cannot tell: it is left unread, to come again with what follows.
            if (left == 1 && in[total.read] == 0x1f) return total;
            // After a member ends, only the bytes 0x1f 0x8b start another. Anything else ends the
            // whole stream, and those bytes are left unread.
            if (left < 2 || in[total.read] != 0x1f || in[total.read + 1] != 0x8b) {
                total.done = true;
                return total;
            }
            // Resets the inflater for the next member while keeping its window bits.
            inflateReset(stream_);
            ended_ = false;
        }
        const Step step =
            runOnce(in + total.read, inLength - total.read, out + total.written, outLength - total.written, flush);
        total.read += step.read;
        total.written += step.written;
        ended_ = step.done;
        // A member that has not ended means zlib ran out of input or output room; the caller gets
        // what moved so far.
        if (!step.done) return total;
    }
}

ZStream::Step ZStream::runOnce(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength, int flush) {
    if (!stream_) throwError("Stream is closed");
    if (flush < Z_NO_FLUSH || flush > Z_BLOCK) throwError("Invalid flush mode");
    const uInt inStep = uInt(std::min(inLength, kMaxStep));
    // Finishing with part of the input held back would end the stream early.
    if (inStep < inLength && flush == Z_FINISH) flush = Z_NO_FLUSH;
    stream_->next_in = const_cast<Bytef*>(in);
    stream_->avail_in = inStep;
    stream_->next_out = out;
    stream_->avail_out = uInt(std::min(outLength, kMaxStep));
    const uInt outStep = stream_->avail_out;

    const int code = mode_ == Mode::Deflate ? ::deflate(stream_, flush) : ::inflate(stream_, flush);
    // Z_BUF_ERROR only means no progress was possible, which the caller sees as zero read and zero
    // written.
    if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) fail(code);
    Step step;
    step.done = code == Z_STREAM_END;
    // Both counts come from how far zlib lowered the available sizes during this call.
    step.read = inStep - stream_->avail_in;
    step.written = outStep - stream_->avail_out;
    return step;
}

std::vector<uint8_t> deflate(ByteSpan data, int level, Format format) {
    ZStream stream(ZStream::Mode::Deflate, level, ZStream::windowBitsOf(format));
    // The buffer starts at zlib's worst-case size for up to kMaxStep bytes of input plus 64, and
    // doubles whenever a step fills it, so larger inputs still finish.
    std::vector<uint8_t> out(compressBound(uLong(std::min(data.size(), kMaxStep))) + 64);
    size_t pos = 0, total = 0;
    for (;;) {
        if (total == out.size()) out.resize(out.size() * 2);
        const auto step =
            stream.run(data.data() + pos, data.size() - pos, out.data() + total, out.size() - total, Z_FINISH);
        pos += step.read;
        total += step.written;
        if (step.done) break;
    }
    out.resize(total);
    return out;
}

std::vector<uint8_t> inflate(ByteSpan data, size_t maxOutput, Format format, size_t* consumed) {
    ZStream stream(ZStream::Mode::Inflate, 0, ZStream::windowBitsOf(format));
    // The buffer starts at four times the input size, at least 4096 and at most maxOutput: 1000
    // input bytes get 4096, and 2000 get 8000.
    std::vector<uint8_t> out(std::min(std::max<size_t>(data.size() * 4, 4096), maxOutput));
    size_t pos = 0, total = 0;
    for (;;) {
        if (total == out.size()) {
            if (total >= maxOutput) {
                // Full at the limit: the stream must end here without one more byte.
                uint8_t probe;
                const auto step = stream.run(data.data() + pos, data.size() - pos, &probe, 1, Z_NO_FLUSH);
                if (step.written > 0)
                    throwError("Uncompressed data exceeds the limit of " + std::to_string(maxOutput) + " bytes");
                pos += step.read;
                if (step.done) break;
                // No input taken at the limit, without the stream ending, means the data stops
                // short of its end.
                if (step.read == 0) throwError("Truncated compressed data");
                continue;
            }
            // Doubling is capped at maxOutput, so the buffer never grows past the limit.
            out.resize(std::min(std::max<size_t>(out.size() * 2, 4096), maxOutput));
        }
        const auto step =
            stream.run(data.data() + pos, data.size() - pos, out.data() + total, out.size() - total, Z_NO_FLUSH);
        pos += step.read;
        total += step.written;
        if (step.done) break;
        // A step that moves nothing although there is room left means the input ran out before the
        // stream ended.
        if (step.read == 0 && step.written == 0) throwError("Truncated compressed data");
    }
    // pos stops at the stream's end, so any bytes after it are excluded from the count.
    if (consumed) *consumed = pos;
    out.resize(total);
    return out;
}

}  // namespace rt::zlib
