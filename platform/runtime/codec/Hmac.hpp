#pragma once
// Keyed hashing ("Hmac") with a method of the "HashMethod" enumeration
// (MD5, SHA1, SHA256).
#include "runtime/codec/Digest.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/io/Bytes.hpp"

namespace rt {

Class* hashMethodEnum();

class Hmac : public Object {
    RT_CLASS(Hmac)
public:
    explicit Hmac(HashAlgorithm algorithm) : algorithm_(algorithm) {}
    // From a HashMethod value; anything else throws.
    explicit Hmac(const Dynamic& method);

    Ref<Bytes> make(const Ref<Bytes>& key, const Ref<Bytes>& message) const;
    HashAlgorithm algorithm() const { return algorithm_; }

private:
    HashAlgorithm algorithm_;
};

}  // namespace rt
