#pragma once
// An Output that collects what is written into a growing buffer.
#include "runtime/io/Stream.hpp"

namespace rt {

class BytesOutput : public Output {
    RT_CLASS(BytesOutput)
public:
    void writeByte(int c) override;
    int writeBytes(const Bytes& s, int pos, int len) override;
    void prepare(int nbytes) override;
    void writeData(const void* data, size_t length) override;

    int length() const { return int(data_.size()); }
    // A copy of what was written so far; the output stays usable.
    Ref<Bytes> getBytes() const;
    // Hands the collected bytes over without a copy and starts empty again.
    Ref<Bytes> takeBytes();

private:
    std::vector<uint8_t> data_;
};

}  // namespace rt
