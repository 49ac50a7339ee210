#pragma once
// One TLS configuration (role, trust, identities), shared by every session made from it: a
// client's connection, or all connections a TLS server accepts. It keeps the certificates and
// keys it points to alive. Random numbers come from the process-wide generator.
#include <memory>
#include <optional>
#include <vector>

#include <mbedtls/ssl.h>

#include "runtime/net/Certificate.hpp"
#include "runtime/net/Key.hpp"

namespace rt::net {

struct TlsIdentity {
    Ref<Certificate> cert;
    Ref<Key> key;
    Dynamic serverNameMatch;  // SNI entries: function(name) -> Bool
};

struct TlsSettings {
    bool server = false;
    int authMode = MBEDTLS_SSL_VERIFY_REQUIRED;
    Ref<Certificate> ca;  // required unless authMode is NONE
    std::optional<TlsIdentity> own;
    std::vector<TlsIdentity> sni;
};

class TlsConfig {
public:
    // Throws a clear error when the settings cannot make a working configuration.
    explicit TlsConfig(TlsSettings settings);
    TlsConfig(const TlsConfig&) = delete;
    TlsConfig& operator=(const TlsConfig&) = delete;

    const mbedtls_ssl_config* get() const { return &contexts_.conf; }

private:
    struct Contexts {
        mbedtls_ssl_config conf;
        Contexts() { mbedtls_ssl_config_init(&conf); }
        ~Contexts() { mbedtls_ssl_config_free(&conf); }
    };
    static int random(void* self, unsigned char* output, size_t length);
    static int selectServerName(void* self, mbedtls_ssl_context* ssl, const unsigned char* name, size_t length);

    TlsSettings settings_;
    Contexts contexts_;
};

}  // namespace rt::net
