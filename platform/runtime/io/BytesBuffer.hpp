#pragma once
// Builds a Bytes value piece by piece; typed values are appended little-endian.
#include "runtime/io/Bytes.hpp"

namespace rt {

class BytesBuffer : public Object {
    RT_CLASS(BytesBuffer)
public:
    int length() const { return int(data_.size()); }
    void add(const Bytes& src);
    void addByte(int value);
    void addBytes(const Bytes& src, int pos, int len);
    void addString(const String& text);
    void addInt32(int value);
    void addInt64(int64_t value);
    void addFloat(double value);
    void addDouble(double value);
    void addData(const void* data, size_t length);
    // A copy of the contents; the buffer stays usable.
    Ref<Bytes> getBytes() const;

private:
    std::vector<uint8_t> data_;
};

}  // namespace rt
