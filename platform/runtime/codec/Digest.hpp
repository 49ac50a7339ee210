#pragma once
// Message digests and HMAC over raw buffers, the one place the hash library is called.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/core/String.hpp"

namespace rt {

enum class HashAlgorithm { Md5, Sha1, Sha224, Sha256 };

using ByteSpan = std::span<const uint8_t>;

inline ByteSpan byteSpan(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

size_t digestSize(HashAlgorithm algorithm);
std::vector<uint8_t> digest(HashAlgorithm algorithm, ByteSpan data);
std::vector<uint8_t> hmac(HashAlgorithm algorithm, ByteSpan key, ByteSpan message);

// Lower-case hexadecimal text of a byte sequence.
String toLowerHex(ByteSpan data);

}  // namespace rt
