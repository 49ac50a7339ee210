/*
 * Collects written bytes in a vector; getBytes copies them, while takeBytes moves them out and
 * resets.
 */
#include "runtime/io/BytesOutput.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace rt {

// Keeps only the low eight bits of c.
void BytesOutput::writeByte(int c) { data_.push_back(uint8_t(c)); }

int BytesOutput::writeBytes(const Bytes& s, int pos, int len) {
    s.checkRange(pos, len);
    data_.insert(data_.end(), s.data() + pos, s.data() + pos + len);
    // Either all len bytes are appended or checkRange has already thrown, so the count returned is
    // always len.
    return len;
}

void BytesOutput::writeData(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    data_.insert(data_.end(), p, p + length);
}

void BytesOutput::prepare(int nbytes) {
    if (nbytes > 0) data_.reserve(data_.size() + size_t(nbytes));
}

Ref<Bytes> BytesOutput::getBytes() const { return make<Bytes>(data_); }

Ref<Bytes> BytesOutput::takeBytes() {
    auto out = make<Bytes>(std::move(data_));
    // A moved-from vector is in an unspecified state; clear makes the output empty again.
    data_.clear();
    return out;
}

RT_REGISTER(BytesOutput, "BytesOutput", [](ClassBuilder<BytesOutput>& b) {
    b.extends<Output>().constructor<>().property<&BytesOutput::length>("length").method<&BytesOutput::getBytes>(
        "getBytes");
});

}  // namespace rt
