#pragma once
// CRC-32 (the zip and PNG polynomial): `make(bytes)` at once, or a running value fed with
// `byte` and `update` and read with `get`. Values are signed 32-bit Ints, as the runtime's Int.
#include <cstdint>

#include "runtime/codec/Digest.hpp"
#include "runtime/io/Bytes.hpp"

namespace rt {

uint32_t crc32Of(ByteSpan data, uint32_t crc = 0);

class Crc32 : public Object {
    RT_CLASS(Crc32)
public:
    void byte(int value);
    void update(const Ref<Bytes>& bytes, int pos, int len);
    int get() const { return int(crc_); }

    static int make(const Ref<Bytes>& bytes);

private:
    uint32_t crc_ = 0;
};

}  // namespace rt
