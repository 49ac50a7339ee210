/*
 * Exposes keyed hashing to scripts. The constructor picks an algorithm from a "HashMethod" value,
 * and make computes the HMAC of a message under a key through the shared hmac function.
 */
#include "runtime/codec/Hmac.hpp"

#include "runtime/codec/Arguments.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace rt {

namespace {
// In the order of the enumeration's constructors.
constexpr HashAlgorithm kMethods[] = {HashAlgorithm::Md5, HashAlgorithm::Sha1, HashAlgorithm::Sha256};
}  // namespace

Class* hashMethodEnum() {
    static Class* c = registerEnum("HashMethod", {{"MD5", 0}, {"SHA1", 0}, {"SHA256", 0}});
    return c;
}
[[maybe_unused]] static const bool hashMethodRegistered = (hashMethodEnum(), true);

Hmac::Hmac(const Dynamic& method) {
    auto* value = method.as<EnumValue>();
    if (!value || value->enumClass() != hashMethodEnum()) throwError("Hmac: HashMethod expected");
    // The enumClass check above guarantees the index is one of this enumeration's three
    // constructors.
    algorithm_ = kMethods[value->index()];
}

Ref<Bytes> Hmac::make(const Ref<Bytes>& key, const Ref<Bytes>& message) const {
    const Bytes& k = codec::requireBytes(key, "Hmac.make");
    const Bytes& m = codec::requireBytes(message, "Hmac.make");
    return rt::make<Bytes>(hmac(algorithm_, codec::spanOf(k), codec::spanOf(m)));
}

RT_REGISTER(Hmac, "Hmac", [](ClassBuilder<Hmac>& b) { b.constructor<Dynamic>("method").method<&Hmac::make>("make"); });

}  // namespace rt
