/*
 * Implements BytesBuffer by appending to one growing vector. Raw bytes and slices of a Bytes go in
 * as they are, and typed numbers go through appendLE in little-endian order. getBytes hands out a
 * copy, so appending can go on afterwards. The registration exposes each append under its script
 * name and takes Bytes arguments through io::requireArg.
 */
#include "runtime/io/BytesBuffer.hpp"

#include <bit>
#include <cstring>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/IoArgs.hpp"

namespace rt {

namespace {
// Appends the sizeof(T) bytes of value least significant first on any host; for example int32_t
// 0x01020304 becomes 04 03 02 01.
template <class T>
void appendLE(std::vector<uint8_t>& out, T value) {
    uint8_t raw[sizeof(T)];
    // memcpy reads the object representation without an aliasing cast, so floats and doubles keep
    // their exact bits.
    std::memcpy(raw, &value, sizeof(T));
    // Values are kept in the host order in memory; write them out least significant first.
    if constexpr (std::endian::native == std::endian::big)
        for (size_t i = sizeof(T); i-- > 0;) out.push_back(raw[i]);
    else out.insert(out.end(), raw, raw + sizeof(T));
}
}  // namespace

void BytesBuffer::add(const Bytes& src) { data_.insert(data_.end(), src.data(), src.data() + src.size()); }
// Only the low eight bits are kept: 256 appends 0 and -1 appends 255.
void BytesBuffer::addByte(int value) { data_.push_back(uint8_t(value)); }
void BytesBuffer::addBytes(const Bytes& src, int pos, int len) {
    // Checked first, so a bad slice throws OutsideBounds and leaves the buffer unchanged.
    src.checkRange(pos, len);
    data_.insert(data_.end(), src.data() + pos, src.data() + pos + len);
}
void BytesBuffer::addString(const String& text) { addData(text.data(), text.length()); }
void BytesBuffer::addInt32(int value) { appendLE(data_, int32_t(value)); }
void BytesBuffer::addInt64(int64_t value) { appendLE(data_, value); }
// The double is narrowed to float, so four bytes are appended and precision beyond a float is
// lost.
void BytesBuffer::addFloat(double value) { appendLE(data_, float(value)); }
void BytesBuffer::addDouble(double value) { appendLE(data_, value); }
void BytesBuffer::addData(const void* data, size_t length) {
    auto* p = static_cast<const uint8_t*>(data);
    data_.insert(data_.end(), p, p + length);
}
Ref<Bytes> BytesBuffer::getBytes() const { return make<Bytes>(data_); }

RT_REGISTER(BytesBuffer, "BytesBuffer", [](ClassBuilder<BytesBuffer>& b) {
    b.constructor<>()
        .property<&BytesBuffer::length>("length")
        .method("add(src: Bytes): Void", 1,
                [](BytesBuffer& self, Args a) -> Dynamic {
                    self.add(io::requireArg<Bytes>(a, 0, "Bytes"));
                    return {};
                })
        .method("addBytes(src: Bytes, pos: Int, len: Int): Void", 3,
                [](BytesBuffer& self, Args a) -> Dynamic {
                    self.addBytes(io::requireArg<Bytes>(a, 0, "Bytes"), arg(a, 1).asInt(), arg(a, 2).asInt());
                    return {};
                })
        .method<&BytesBuffer::addByte>("addByte(value)")
        .method<&BytesBuffer::addString>("addString(text)")
        .method<&BytesBuffer::addInt32>("addInt32(value)")
        .method<&BytesBuffer::addInt64>("addInt64(value)")
        .method<&BytesBuffer::addFloat>("addFloat(value)")
        .method<&BytesBuffer::addDouble>("addDouble(value)")
        .method<&BytesBuffer::getBytes>("getBytes");
});

}  // namespace rt
