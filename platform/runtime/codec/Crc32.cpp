/*
 * Computes CRC-32 through zlib's crc32 routine, either over a whole Bytes value in `make` or as a
 * running value that `byte` and `update` advance one call at a time. crc32Of serves both and takes
 * the previous CRC as its seed, so consecutive calls chain.
 */
#include "runtime/codec/Crc32.hpp"

#include <zlib.h>

#include <algorithm>

#include "runtime/codec/Arguments.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace rt {

uint32_t crc32Of(ByteSpan data, uint32_t crc) {
    // zlib takes lengths as uInt; feed large buffers in pieces.
    const uint8_t* p = data.data();
    size_t left = data.size();
    uLong value = crc;
    while (left > 0) {
        // Each piece is at most 2^30 bytes, so it fits in uInt. An empty span skips the loop and
        // returns the seed unchanged.
        uInt n = uInt(std::min<size_t>(left, 1u << 30));
        value = ::crc32(value, p, n);
        p += n;
        left -= n;
    }
    return uint32_t(value);
}

void Crc32::byte(int value) {
    const uint8_t b = uint8_t(value);
    crc_ = crc32Of(ByteSpan(&b, 1), crc_);
}

void Crc32::update(const Ref<Bytes>& bytes, int pos, int len) {
    const Bytes& b = codec::requireBytes(bytes, "Crc32.update");
    // The range is checked before the pointer is formed, so pos and len are known to lie inside
    // the buffer.
    b.checkRange(pos, len);
    crc_ = crc32Of(ByteSpan(b.data() + pos, size_t(len)), crc_);
}

int Crc32::make(const Ref<Bytes>& bytes) {
    return int(crc32Of(codec::spanOf(codec::requireBytes(bytes, "Crc32.make"))));
}

RT_REGISTER(Crc32, "Crc32", [](ClassBuilder<Crc32>& b) {
    b.constructor<>()
        .method<&Crc32::byte>("byte(value)")
        .method<&Crc32::update>("update(bytes, pos, len)")
        .method<&Crc32::get>("get")
        .staticMethod<&Crc32::make>("make");
});

}  // namespace rt
