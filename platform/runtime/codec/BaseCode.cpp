/*
 * A base-2^k codec over an alphabet of 2 to 256 characters. init derives the bits per character
 * and a reverse lookup table. encode streams input bytes through a bit accumulator, high bits
 * first. decode reverses this, so both depend on `bits_` and `values_` being set before use. The
 * Bytes and String wrappers check their argument and copy the result. The static encode and decode
 * build a throwaway codec from the alphabet passed as their second argument.
 */
#include "runtime/codec/BaseCode.hpp"

#include "runtime/codec/Arguments.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace rt {

BaseCode::BaseCode(std::string_view alphabet) { init(alphabet); }

BaseCode::BaseCode(const Ref<Bytes>& base) { init(codec::requireBytes(base, "BaseCode").view()); }

void BaseCode::init(std::string_view alphabet) {
    // The smallest power of two not below the size, capped at 8 bits. A size of 32 gives 5 bits. A
    // size of 40 gives 6 bits, and since 40 is not 64 it throws. Sizes of 0, 1 and anything above
    // 256 throw as well.
    int bits = 1;
    while (bits < 8 && alphabet.size() > (size_t(1) << bits)) ++bits;
    if (alphabet.size() != (size_t(1) << bits)) throwError("BaseCode : base length must be a power of two.");
    alphabet_ = alphabet;
    bits_ = bits;
    values_.fill(-1);
    // If a character appears twice, its later position is the one stored here.
    for (size_t i = 0; i < alphabet_.size(); ++i) values_[static_cast<unsigned char>(alphabet_[i])] = int16_t(i);
}

std::vector<uint8_t> BaseCode::encode(ByteSpan data) const {
    std::vector<uint8_t> out;
    // The ceiling of the input bits over the bits per character. For example, 2 bytes in base 32
    // give ceil(16/5) = 4 characters.
    out.reserve((data.size() * 8 + size_t(bits_) - 1) / size_t(bits_));
    const unsigned mask = (1u << bits_) - 1;
    unsigned buffer = 0;
    int held = 0;
    for (uint8_t byte : data) {
        // Masking below keeps fewer than `bits_` bits held, so the buffer never exceeds 15 bits.
        buffer = (buffer << 8) | byte;
        held += 8;
        while (held >= bits_) {
            held -= bits_;
            // Takes the highest `bits_` of the held bits. In base 32, one byte with held 8 emits
            // bits 7..3 and leaves 3 held.
            out.push_back(uint8_t(alphabet_[(buffer >> held) & mask]));
        }
        // Only the unconsumed low bits stay in the buffer.
        buffer &= (1u << held) - 1;
    }
    // Leftover bits are shifted up and padded with zeros to a full character. One byte in base 32
    // leaves 3 bits, shifted by 2, for 2 characters in all.
    if (held > 0) out.push_back(uint8_t(alphabet_[(buffer << (bits_ - held)) & mask]));
    return out;
}

std::vector<uint8_t> BaseCode::decode(ByteSpan text) const {
    std::vector<uint8_t> out;
    out.reserve(text.size() * size_t(bits_) / 8);
    unsigned buffer = 0;
    int held = 0;
    for (uint8_t c : text) {
        const int value = values_[c];
        // `values_` covers all 256 byte values, so only characters absent from the alphabet come
        // out as -1.
        if (value < 0) throwError("BaseCode : invalid encoded char");
        buffer = (buffer << bits_) | unsigned(value);
        held += bits_;
        // Since `bits_` is at most 8, each character completes at most one byte.
        if (held >= 8) {
            held -= 8;
            out.push_back(uint8_t(buffer >> held));
            buffer &= (1u << held) - 1;
        }
    }
    // For example, two base-32 characters hold 10 bits: one byte comes out and 2 bits are dropped.
    return out;  // leftover bits are the zero fill of the last group
}

Ref<Bytes> BaseCode::encodeBytes(const Ref<Bytes>& bytes) const {
    return make<Bytes>(encode(codec::spanOf(codec::requireBytes(bytes, "BaseCode.encodeBytes"))));
}

Ref<Bytes> BaseCode::decodeBytes(const Ref<Bytes>& bytes) const {
    return make<Bytes>(decode(codec::spanOf(codec::requireBytes(bytes, "BaseCode.decodeBytes"))));
}

String BaseCode::encodeString(const String& text) const {
    auto out = encode(byteSpan(codec::requireString(text, "BaseCode.encodeString").view()));
    return String(reinterpret_cast<const char*>(out.data()), out.size());
}

String BaseCode::decodeString(const String& text) const {
    auto out = decode(byteSpan(codec::requireString(text, "BaseCode.decodeString").view()));
    return String(reinterpret_cast<const char*>(out.data()), out.size());
}

RT_REGISTER(BaseCode, "BaseCode", [](ClassBuilder<BaseCode>& b) {
    b.constructor<Ref<Bytes>>()
        .method<&BaseCode::encodeBytes>("encodeBytes(bytes)")
        .method<&BaseCode::decodeBytes>("decodeBytes(bytes)")
        .method<&BaseCode::encodeString>("encodeString(text)")
        .method<&BaseCode::decodeString>("decodeString(text)")
        .staticMethod(
            "encode(s: String, base: String): String", 2,
            [](Args a) -> Dynamic {
                // A new codec is built per call, so an alphabet whose length is not a power of two
                // throws here.
                return BaseCode(fromDynamic<String>(arg(a, 1)).view()).encodeString(fromDynamic<String>(arg(a, 0)));
            })
        .staticMethod("decode(s: String, base: String): String", 2, [](Args a) -> Dynamic {
            return BaseCode(fromDynamic<String>(arg(a, 1)).view()).decodeString(fromDynamic<String>(arg(a, 0)));
        });
});

}  // namespace rt
