#pragma once
// A base-N codec ("BaseCode") over an alphabet of 2, 4, ..., 256 characters: each
// character carries log2(N) bits, a final partial group is filled with zero bits, and no fill
// characters are written or accepted.
#include <array>
#include <vector>

#include "runtime/codec/Digest.hpp"
#include "runtime/io/Bytes.hpp"

namespace rt {

class BaseCode : public Object {
    RT_CLASS(BaseCode)
public:
    // Throws "BaseCode : base length must be a power of two." for any other length.
    explicit BaseCode(std::string_view alphabet);
    explicit BaseCode(const Ref<Bytes>& base);

    std::vector<uint8_t> encode(ByteSpan data) const;
    // Throws "BaseCode : invalid encoded char" for a character outside the alphabet.
    std::vector<uint8_t> decode(ByteSpan text) const;

    Ref<Bytes> encodeBytes(const Ref<Bytes>& bytes) const;
    Ref<Bytes> decodeBytes(const Ref<Bytes>& bytes) const;
    String encodeString(const String& text) const;
    String decodeString(const String& text) const;

private:
    void init(std::string_view alphabet);
    std::string alphabet_;
    int bits_ = 0;
    std::array<int16_t, 256> values_{};  // -1 for characters outside the alphabet
};

}  // namespace rt
