/*
 * Implements the static encode and make of the four digest classes once, as a template over
 * HashAlgorithm. It then instantiates them explicitly, so the registrations below can bind to
 * compiled members.
 */
#include "runtime/codec/Hashes.hpp"

#include "runtime/codec/Arguments.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace rt {

template <HashAlgorithm A>
String HashStatics<A>::encode(const String& text) {
    return toLowerHex(digest(A, byteSpan(codec::requireString(text, "encode").view())));
}

template <HashAlgorithm A>
Ref<Bytes> HashStatics<A>::make(const Ref<Bytes>& bytes) {
    return rt::make<Bytes>(digest(A, codec::spanOf(codec::requireBytes(bytes, "make"))));
}

// The template members are defined only in this file, so these instantiations are what gives the
// linker their definitions.
template struct HashStatics<HashAlgorithm::Md5>;
template struct HashStatics<HashAlgorithm::Sha1>;
template struct HashStatics<HashAlgorithm::Sha224>;
template struct HashStatics<HashAlgorithm::Sha256>;

namespace {
template <class T>
void describeHash(ClassBuilder<T>& b) {
    b.template staticMethod<&T::encode>("encode(s)").template staticMethod<&T::make>("make(b)");
}
}  // namespace

RT_REGISTER(Md5, "Md5", describeHash<Md5>);
RT_REGISTER(Sha1, "Sha1", describeHash<Sha1>);
RT_REGISTER(Sha224, "Sha224", describeHash<Sha224>);
RT_REGISTER(Sha256, "Sha256", describeHash<Sha256>);

}  // namespace rt
