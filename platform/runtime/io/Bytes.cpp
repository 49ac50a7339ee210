/*
 * A script byte array that can be built from a length, text, another array, an array of numbers or
 * hex text. It offers bounds-checked access to single bytes and blocks, and little-endian reads
 * and writes of 16-, 32- and 64-bit integers and 32- and 64-bit floats. Each positional method
 * first passes its range to checkRange, which throws through io::throwOutsideBounds before
 * anything is read or written.
 */
#include "runtime/io/Bytes.hpp"

#include <cstring>
#include <new>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/IoArgs.hpp"
#include "runtime/io/IoError.hpp"

namespace rt {

namespace {

// Assembles the bytes least significant first into an unsigned integer of the same width, then
// copies its bits into T, so floats keep their bit pattern and the result depends on neither host
// byte order nor alignment. Bytes 34 12 (hex) read as uint16_t give 0x1234, which is 4660.
template <class T>
T loadLE(const uint8_t* p) {
    using U = std::conditional_t<sizeof(T) == 8, uint64_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint16_t>>;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= U(p[i]) << (8 * i);
    T out;
    std::memcpy(&out, &v, sizeof(T));
    return out;
}

// The reverse of loadLE: copies the bits of value into an unsigned integer and stores its low byte
// first.
template <class T>
void storeLE(uint8_t* p, T value) {
    using U = std::conditional_t<sizeof(T) == 8, uint64_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint16_t>>;
    U v;
    std::memcpy(&v, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

// A failed allocation becomes a runtime error that names the requested length, instead of a
// bad_alloc.
Bytes::Bytes(size_t length) {
    try {
        data_.resize(length);
    } catch (const std::bad_alloc&) {
        throwError(String("Bytes: out of memory for ") + String::fromInt(int64_t(length)) + " bytes");
    }
}

Bytes::Bytes(const void* data, size_t length)
    : data_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length) {}

Ref<Bytes> Bytes::alloc(int length) {
    if (length < 0) io::throwOutsideBounds();
    return make<Bytes>(size_t(length));
}

Ref<Bytes> Bytes::ofString(const String& text) { return make<Bytes>(text.data(), text.length()); }

// Accepts text (its bytes as they are), another Bytes (copied), or anything Convert turns into an
// array, with each item cut to its low eight bits: 256 becomes 0 and -1 becomes 255.
Ref<Bytes> Bytes::ofData(const Dynamic& data) {
    if (data.isString()) return ofString(data.rawString());
    if (auto* b = data.as<Bytes>()) return make<Bytes>(b->data_);
    if (auto a = Convert<Ref<Array>>::from(data)) {
        auto out = make<Bytes>(a->items().size());
        for (size_t i = 0; i < a->items().size(); ++i) out->data_[i] = uint8_t(a->items()[i].asInt());
        return out;
    }
    throwError(String("Bytes.ofData: bytes, text or an array of byte values expected"));
}

// Two digits per byte, in either case, high digit first, so "1F" gives 31. The error position is
// the first character of the bad pair, even when only the second digit is wrong.
Ref<Bytes> Bytes::ofHex(const String& hex) {
    if (hex.length() % 2 != 0) throwError(String("Not a hex string: odd length"));
    auto out = make<Bytes>(hex.length() / 2);
    for (size_t i = 0; i < out->data_.size(); ++i) {
        int hi = hexDigitValue(hex.data()[2 * i]), lo = hexDigitValue(hex.data()[2 * i + 1]);
        if (hi < 0 || lo < 0)
            throwError(String("Not a hex string: invalid digit at ") + String::fromInt(int64_t(2 * i)));
        out->data_[i] = uint8_t(hi << 4 | lo);
    }
    return out;
}

// Computed in 64 bits, so pos + len cannot overflow for any two ints. A range that ends exactly at
// the length passes, so zero bytes at the end is a valid range.
void Bytes::checkRange(int64_t pos, int64_t len) const {
    if (pos < 0 || len < 0 || pos + len > int64_t(data_.size())) io::throwOutsideBounds();
}

int Bytes::get(int pos) const {
    checkRange(pos, 1);
    return data_[size_t(pos)];
}

void Bytes::set(int pos, int value) {
    checkRange(pos, 1);
    data_[size_t(pos)] = uint8_t(value);
}

// Both ranges are checked before anything moves, so a failed call writes nothing; memmove keeps an
// overlapping copy within one array correct.
void Bytes::blit(int pos, const Bytes& src, int srcpos, int len) {
    checkRange(pos, len);
    src.checkRange(srcpos, len);
    if (len > 0) std::memmove(data_.data() + pos, src.data_.data() + srcpos, size_t(len));
}

void Bytes::fill(int pos, int len, int value) {
    checkRange(pos, len);
    if (len > 0) std::memset(data_.data() + pos, uint8_t(value), size_t(len));
}

Ref<Bytes> Bytes::sub(int pos, int len) const {
    checkRange(pos, len);
    if (len == 0) return make<Bytes>(size_t(0));  // an empty array has no storage to point into
    return make<Bytes>(data_.data() + pos, size_t(len));
}

// Works byte by byte, like memcmp, over the shared prefix, with the result reduced to -1 or 1.
// When the prefixes are equal, the shorter array is less, so "ab" against "abc" gives -1.
int Bytes::compare(const Bytes& other) const {
    size_t n = std::min(data_.size(), other.data_.size());
    if (n > 0)
        if (int c = std::memcmp(data_.data(), other.data_.data(), n)) return c < 0 ? -1 : 1;
    return data_.size() == other.data_.size() ? 0 : data_.size() < other.data_.size() ? -1 : 1;
}

// A zero length gives an empty string that is not null.
String Bytes::getString(int pos, int len) const {
    checkRange(pos, len);
    if (len == 0) return String("");
    return String(reinterpret_cast<const char*>(data_.data()) + pos, size_t(len));
}

String Bytes::toString() const { return String(view()); }

// Lowercase, two digits per byte, high nibble first, so 0xAB gives "ab"; the builder reserves the
// final size up front.
String Bytes::toHex() const {
    static const char digits[] = "0123456789abcdef";
    StringBuilder b;
    b.raw().reserve(data_.size() * 2);
    for (uint8_t c : data_) b.add(digits[c >> 4]).add(digits[c & 15]);
    return b.build();
}

// Unsigned, so the result is 0 to 65535; the setter keeps the low 16 bits of value.
int Bytes::getUInt16(int pos) const {
    checkRange(pos, 2);
    return loadLE<uint16_t>(data_.data() + pos);
}
void Bytes::setUInt16(int pos, int value) {
    checkRange(pos, 2);
    storeLE(data_.data() + pos, uint16_t(value));
}
int Bytes::getInt32(int pos) const {
    checkRange(pos, 4);
    return loadLE<int32_t>(data_.data() + pos);
}
void Bytes::setInt32(int pos, int value) {
    checkRange(pos, 4);
    storeLE(data_.data() + pos, int32_t(value));
}
int64_t Bytes::getInt64(int pos) const {
    checkRange(pos, 8);
    return loadLE<int64_t>(data_.data() + pos);
}
void Bytes::setInt64(int pos, int64_t value) {
    checkRange(pos, 8);
    storeLE(data_.data() + pos, value);
}
// Stored as a 4-byte float: the getter widens it to double, and setFloat rounds the value to float
// precision.
double Bytes::getFloat(int pos) const {
    checkRange(pos, 4);
    return loadLE<float>(data_.data() + pos);
}
void Bytes::setFloat(int pos, double value) {
    checkRange(pos, 4);
    storeLE(data_.data() + pos, float(value));
}
double Bytes::getDouble(int pos) const {
    checkRange(pos, 8);
    return loadLE<double>(data_.data() + pos);
}
void Bytes::setDouble(int pos, double value) {
    checkRange(pos, 8);
    storeLE(data_.data() + pos, value);
}

// A byte array that wraps a buffer moves it as it grows, so the buffer, like the array, belongs to
// the first thread that uses it.
RT_REGISTER(Bytes, "Bytes", [](ClassBuilder<Bytes>& b) {
    b.threadUse(ThreadUse::FirstUser)
        .staticMethod<&Bytes::alloc>("alloc(length)")
        .staticMethod<&Bytes::ofString>("ofString(text)")
        .staticMethod<&Bytes::ofData>("ofData(data)")
        .staticMethod<&Bytes::ofHex>("ofHex(hex)")
        .property<&Bytes::length>("length")
        .method<&Bytes::get>("get(pos)")
        .method<&Bytes::set>("set(pos, value)")
        .method("blit(pos: Int, src: Bytes, srcpos: Int, len: Int): Void", 4,
                [](Bytes& self, Args a) -> Dynamic {
                    self.blit(arg(a, 0).asInt(), io::requireArg<Bytes>(a, 1, "Bytes"), arg(a, 2).asInt(),
                              arg(a, 3).asInt());
                    return {};
                })
        .method<&Bytes::fill>("fill(pos, len, value)")
        .method<&Bytes::sub>("sub(pos, len)")
        .method("compare(other: Bytes): Int", 1,
                [](Bytes& self, Args a) -> Dynamic { return self.compare(io::requireArg<Bytes>(a, 0, "Bytes")); })
        .method<&Bytes::getString>("getString(pos, len)")
        .method<&Bytes::toString>("toString")
        .method<&Bytes::toHex>("toHex")
        .method<&Bytes::getUInt16>("getUInt16(pos)")
        .method<&Bytes::setUInt16>("setUInt16(pos, value)")
        .method<&Bytes::getInt32>("getInt32(pos)")
        .method<&Bytes::setInt32>("setInt32(pos, value)")
        .method<&Bytes::getInt64>("getInt64(pos)")
        .method<&Bytes::setInt64>("setInt64(pos, value)")
        .method<&Bytes::getFloat>("getFloat(pos)")
        .method<&Bytes::setFloat>("setFloat(pos, value)")
        .method<&Bytes::getDouble>("getDouble(pos)")
        .method<&Bytes::setDouble>("setDouble(pos, value)");
});

}  // namespace rt
