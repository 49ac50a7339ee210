#pragma once
// The digest classes ("Md5", "Sha1", "Sha224", "Sha256"): static `encode(text)` gives
// the digest of the text's bytes as lower-case hexadecimal, `make(bytes)` the digest as Bytes.
#include "runtime/codec/Digest.hpp"
#include "runtime/io/Bytes.hpp"

namespace rt {

template <HashAlgorithm A>
struct HashStatics {
    static String encode(const String& text);
    static Ref<Bytes> make(const Ref<Bytes>& bytes);
};

class Md5 : public Object, public HashStatics<HashAlgorithm::Md5> {
    RT_CLASS(Md5)
};
class Sha1 : public Object, public HashStatics<HashAlgorithm::Sha1> {
    RT_CLASS(Sha1)
};
class Sha224 : public Object, public HashStatics<HashAlgorithm::Sha224> {
    RT_CLASS(Sha224)
};
class Sha256 : public Object, public HashStatics<HashAlgorithm::Sha256> {
    RT_CLASS(Sha256)
};

}  // namespace rt
