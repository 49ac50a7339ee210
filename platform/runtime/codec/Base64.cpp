/*
 * Standard Base64 built on mbedtls. base64Encode sizes the output, encodes, and strips the "="
 * fill when `complement` is false. base64Decode drops up to two trailing "=", checks every
 * character and the length, then decodes the whole four-character groups in one call and a final
 * partial group, padded with "=", in a second. The registered Base64 class checks its arguments
 * and calls these two functions. Its decode ignores `complement`.
 */
#include "runtime/codec/Base64.hpp"

#include <mbedtls/base64.h>

#include <algorithm>
#include <memory>

#include "runtime/codec/Arguments.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace rt {

namespace {

bool inAlphabet(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

[[noreturn]] void invalidChar() { throwError("BaseCode : invalid encoded char"); }

}  // namespace

String base64Encode(ByteSpan data, bool complement) {
    // For example, 4 bytes need (4+2)/3*4 = 8 characters, plus 1 for the NUL, so 9.
    const size_t needed = (data.size() + 2) / 3 * 4 + 1;  // the library writes a closing NUL
    std::unique_ptr<unsigned char[]> text(new unsigned char[needed]);
    size_t written = 0;
    if (mbedtls_base64_encode(text.get(), needed, &written, data.data(), data.size()) != 0)
        throwError("Base64 encoding failed");
    if (!complement)
        while (written > 0 && text[written - 1] == '=') --written;
    return String(reinterpret_cast<const char*>(text.get()), written);
}

std::vector<uint8_t> base64Decode(std::string_view text) {
    size_t end = text.size();
    // At most two "=" are removed. A third one, or one in the middle, fails the alphabet check
    // below.
    for (int fill = 0; fill < 2 && end > 0 && text[end - 1] == '='; ++fill) --end;
    for (size_t i = 0; i < end; ++i)
        if (!inAlphabet(static_cast<unsigned char>(text[i]))) invalidChar();
    // A final group of one character carries less than a byte: no encoder writes it.
    if (end % 4 == 1) invalidChar();

    // The library wants whole groups of four: the full groups go as they are, a final partial
    // group is filled up first.
    const size_t whole = end / 4 * 4;
    // Each whole group gives 3 bytes, and 3 more leave room for the tail. For example, end 6 gives
    // whole 4 and room 6; 3 bytes come from the group and 1 from the tail.
    std::vector<uint8_t> out(whole / 4 * 3 + 3);
    size_t written = 0, tailWritten = 0;
    auto decode = [&](const char* from, size_t length, uint8_t* into, size_t room, size_t* count) {
        if (mbedtls_base64_decode(into, room, count, reinterpret_cast<const unsigned char*>(from), length) != 0)
            invalidChar();
    };
    decode(text.data(), whole, out.data(), out.size(), &written);
    if (whole < end) {
        // Two leftover characters plus "==" decode to one byte; three plus "=" decode to two.
        char tail[4] = {'=', '=', '=', '='};
        std::copy(text.begin() + long(whole), text.begin() + long(end), tail);
        decode(tail, 4, out.data() + written, out.size() - written, &tailWritten);
    }
    // Keeps only the bytes the two decode calls actually wrote.
    out.resize(written + tailWritten);
    return out;
}

String Base64::encode(const Ref<Bytes>& bytes, bool complement) {
    return base64Encode(codec::spanOf(codec::requireBytes(bytes, "Base64.encode")), complement);
}

// The flag is unnamed because decoding accepts text with or without the fill either way.
Ref<Bytes> Base64::decode(const String& text, bool) {
    return make<Bytes>(base64Decode(codec::requireString(text, "Base64.decode").view()));
}

RT_REGISTER(Base64, "Base64", [](ClassBuilder<Base64>& b) {
    b.staticMethod(
         "encode(bytes: Bytes, complement: Bool = true): String", 2,
         [](Args a) -> Dynamic { return Base64::encode(arg(a, 0).ref<Bytes>(), codec::optionalBool(arg(a, 1), true)); })
        .staticMethod(
            "decode(str: String, complement: Bool = true): Bytes", 2,
            [](Args a) -> Dynamic {
                // A null or missing `complement` argument becomes true.
                return Dynamic(Base64::decode(fromDynamic<String>(arg(a, 0)), codec::optionalBool(arg(a, 1), true)));
            })
        .constant("CHARS", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
});

}  // namespace rt
