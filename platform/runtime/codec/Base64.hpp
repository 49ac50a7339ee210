#pragma once
// Base64 of the standard alphabet (A-Z a-z 0-9 + /). `complement` adds the "=" fill characters
// on encoding; decoding takes text with or without them.
#include <vector>

#include "runtime/codec/Digest.hpp"
#include "runtime/io/Bytes.hpp"

namespace rt {

String base64Encode(ByteSpan data, bool complement = true);
// Throws "BaseCode : invalid encoded char" for a character outside the alphabet (or a fill
// character before the end) and for a length no encoding gives.
std::vector<uint8_t> base64Decode(std::string_view text);

class Base64 : public Object {
    RT_CLASS(Base64)
public:
    static String encode(const Ref<Bytes>& bytes, bool complement = true);
    static Ref<Bytes> decode(const String& text, bool complement = true);
};

}  // namespace rt
