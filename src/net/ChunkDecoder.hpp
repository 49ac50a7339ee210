#pragma once
// Decodes a chunked body as it arrives, however the reads split it: size lines (hexadecimal digits,
// optional blanks or extensions, CR LF), chunk data, and the two bytes after each chunk.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrin::net {

class ChunkDecoder {
public:
    enum class Result { More, End, Invalid };
    using Sink = std::function<void(const uint8_t* data, size_t length)>;

    // Feeds the next bytes; data goes to `sink`. End: the zero-size chunk was read (bytes after its
    // size line are left alone). Invalid: a size line that cannot be one, or a size over 2^31 - 1.
    Result feed(std::string_view bytes, const Sink& sink);

    // Where the decoder stands: the data bytes still due in the current chunk (0 or -1 while the
    // bytes after its data are due), nothing while a size line is expected; and the start of a
    // size line that has not come whole.
    std::optional<int64_t> chunkSize() const;
    void setChunkSize(std::optional<int64_t> size);
    const std::string& pendingLine() const { return pending_; }
    void setPendingLine(std::string line) { pending_ = std::move(line); }

private:
    bool inChunk_ = false;
    int64_t remaining_ = 0;  // data bytes still due, then -2..-1 for the bytes after the data
    std::string pending_;  // an incomplete size line
};

}  // namespace kestrin::net
