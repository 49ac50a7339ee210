/*
 * Maps HashAlgorithm to mbedtls message-digest descriptors and computes plain digests and HMACs
 * into vectors sized by the library's reported output length; toLowerHex renders any result as
 * text. Every entry point looks the descriptor up through infoOf, so an algorithm the linked
 * library lacks throws at call time.
 */
#include "runtime/codec/Digest.hpp"

#include <mbedtls/md.h>

#include "runtime/core/Error.hpp"

namespace rt {

namespace {

const mbedtls_md_info_t* infoOf(HashAlgorithm algorithm) {
    mbedtls_md_type_t type = MBEDTLS_MD_NONE;
    switch (algorithm) {
        case HashAlgorithm::Md5:
            type = MBEDTLS_MD_MD5;
            break;
        case HashAlgorithm::Sha1:
            type = MBEDTLS_MD_SHA1;
            break;
        case HashAlgorithm::Sha224:
            type = MBEDTLS_MD_SHA224;
            break;
        case HashAlgorithm::Sha256:
            type = MBEDTLS_MD_SHA256;
            break;
    }
    // A type left at MBEDTLS_MD_NONE, or one the library was built without, yields null here, and
    // that becomes the thrown error.
    const mbedtls_md_info_t* info = mbedtls_md_info_from_type(type);
    if (!info) throwError("Hash algorithm not available");
    return info;
}

}  // namespace

size_t digestSize(HashAlgorithm algorithm) { return mbedtls_md_get_size(infoOf(algorithm)); }

std::vector<uint8_t> digest(HashAlgorithm algorithm, ByteSpan data) {
    const mbedtls_md_info_t* info = infoOf(algorithm);
    std::vector<uint8_t> out(mbedtls_md_get_size(info));
    if (mbedtls_md(info, data.data(), data.size(), out.data()) != 0) throwError("Hash computation failed");
    return out;
}

std::vector<uint8_t> hmac(HashAlgorithm algorithm, ByteSpan key, ByteSpan message) {
    const mbedtls_md_info_t* info = infoOf(algorithm);
    std::vector<uint8_t> out(mbedtls_md_get_size(info));
    if (mbedtls_md_hmac(info, key.data(), key.size(), message.data(), message.size(), out.data()) != 0)
        throwError("HMAC computation failed");
    return out;
}

String toLowerHex(ByteSpan data) {
    static const char digits[] = "0123456789abcdef";
    std::string text(data.size() * 2, '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        // The high nibble comes first: byte 0xA7 gives "a7".
        text[2 * i] = digits[data[i] >> 4];
        text[2 * i + 1] = digits[data[i] & 15];
    }
    return String(text);
}

}  // namespace rt
