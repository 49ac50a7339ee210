/*
 * feed walks a state kept across calls in inChunk_, remaining_ and pending_: a size line gathers
 * in pending_ until its LF, its chunk's data goes to the sink, then remaining_ counts -2 to -1
 * over the two bytes after the data. chunkSize, setChunkSize and the pending-line accessors let
 * that state be saved and restored.
 */
#include "net/ChunkDecoder.hpp"

#include "runtime/core/String.hpp"

namespace kestrin::net {

namespace {

constexpr size_t kMaxSizeLine = 1024;
constexpr int64_t kMaxChunk = 0x7FFFFFFF;

}  // namespace

ChunkDecoder::Result ChunkDecoder::feed(std::string_view bytes, const Sink& sink) {
    while (!bytes.empty()) {
        if (inChunk_) {
            if (remaining_ > 0) {
                size_t n = size_t(std::min<int64_t>(remaining_, int64_t(bytes.size())));
                sink(reinterpret_cast<const uint8_t*>(bytes.data()), n);
                bytes.remove_prefix(n);
                remaining_ -= int64_t(n);
                // -2 marks the two bytes after the data as due.
                if (remaining_ == 0) remaining_ = -2;
                continue;
            }
            // The two bytes after the data, whatever they are.
            size_t n = size_t(std::min<int64_t>(-remaining_, int64_t(bytes.size())));
            bytes.remove_prefix(n);
            remaining_ += int64_t(n);
            if (remaining_ == 0) inChunk_ = false;
            continue;
        }
        size_t lf = bytes.find('\n');
        pending_.append(bytes.substr(0, lf == std::string_view::npos ? bytes.size() : lf + 1));
        // The same bound whether the line came whole or in pieces.
        if (pending_.size() > kMaxSizeLine) return Result::Invalid;
        if (lf == std::string_view::npos) return Result::More;
        bytes.remove_prefix(lf + 1);
        std::string_view line = pending_;
        int64_t size = 0;
        size_t i = 0;
        // Checked per digit, so "80000000" is refused at its eighth digit before it can grow
        // further.
        for (; i < line.size() && rt::hexDigitValue(line[i]) >= 0; ++i) {
            size = size * 16 + rt::hexDigitValue(line[i]);
            if (size > kMaxChunk) return Result::Invalid;
        }
        size_t rest = i;
        while (rest < line.size() && line[rest] == ' ') ++rest;
        const bool extension = rest < line.size() && line[rest] == ';';
        // After the digits only spaces may come, then ';' with any extension, or CR LF at once:
        // "1a ;x\r\n" gives 26, "1a x\r\n" is Invalid.
        if (i == 0 || line.size() < 2 || line[line.size() - 2] != '\r' || (!extension && rest != line.size() - 2))
            return Result::Invalid;
        pending_.clear();
        // Returns at once, leaving the bytes after the size line unread.
        if (size == 0) return Result::End;
        inChunk_ = true;
        remaining_ = size;
    }
    return Result::More;
}

std::optional<int64_t> ChunkDecoder::chunkSize() const {
    if (!inChunk_) return std::nullopt;
    // Maps the after-data state back: -2 reads as 0 and -1 as -1.
    return remaining_ > 0 ? remaining_ : -(remaining_ + 2);
}

void ChunkDecoder::setChunkSize(std::optional<int64_t> size) {
    inChunk_ = size && *size >= -1;
    if (!inChunk_) return;
    // The inverse of chunkSize: 0 restores -2, -1 stays -1, and larger sizes are capped at 2^31 -
    // 1.
    remaining_ = *size > 0 ? std::min(*size, kMaxChunk) : -(*size + 2);
    pending_.clear();
}

}  // namespace kestrin::net
