#pragma once
// A public or private key ("sys.ssl.Key") for TLS identities.
#include <mbedtls/pk.h>

#include "runtime/core/Object.hpp"

namespace rt {

class Bytes;

class Key : public Object {
    RT_CLASS(Key)
public:
    Key();
    ~Key() override;

    static Ref<Key> loadFile(const String& file, bool isPublic, const String& pass);
    static Ref<Key> readPEM(const String& data, bool isPublic, const String& pass);
    static Ref<Key> readDER(const Ref<Bytes>& data, bool isPublic);

    mbedtls_pk_context* context() { return &pk_; }

private:
    mbedtls_pk_context pk_;
};

}  // namespace rt
