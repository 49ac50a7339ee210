#include "runtime/net/TlsConfig.hpp"

#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/net/TlsErrors.hpp"

namespace rt::net {

TlsConfig::Contexts::Contexts() {
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    mbedtls_ssl_config_init(&conf);
}

TlsConfig::Contexts::~Contexts() {
    mbedtls_ssl_config_free(&conf);
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
}

TlsConfig::TlsConfig(TlsSettings settings) : settings_(std::move(settings)) {
    static const unsigned char personalisation[] = "kestrin tls";
    int rc = mbedtls_ctr_drbg_seed(&contexts_.drbg, mbedtls_entropy_func, &contexts_.entropy, personalisation,
                                   sizeof personalisation - 1);
    if (rc != 0) throwError(String("TLS random generator failed: ") + tlsErrorText(rc));
    rc = mbedtls_ssl_config_defaults(&contexts_.conf, settings_.server ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT,
                                     MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    if (rc != 0) throwError(String("TLS configuration failed: ") + tlsErrorText(rc));
    mbedtls_ssl_conf_rng(&contexts_.conf, &TlsConfig::random, this);
    mbedtls_ssl_conf_authmode(&contexts_.conf, settings_.authMode);
    if (settings_.authMode != MBEDTLS_SSL_VERIFY_NONE) {
        if (!settings_.ca || settings_.ca->isEmpty()) throwError(String("No trusted certificates to verify the peer with"));
        mbedtls_ssl_conf_ca_chain(&contexts_.conf, settings_.ca->chain(), nullptr);
    }
    if (settings_.own) {
        rc = mbedtls_ssl_conf_own_cert(&contexts_.conf, settings_.own->cert->chain(), settings_.own->key->context());
        if (rc != 0) throwError(String("Invalid TLS certificate or key: ") + tlsErrorText(rc));
    } else if (settings_.server && settings_.sni.empty()) {
        throwError(String("No certificate set for the TLS server"));
    }
    if (!settings_.sni.empty()) mbedtls_ssl_conf_sni(&contexts_.conf, &TlsConfig::selectServerName, this);
}

int TlsConfig::random(void* self, unsigned char* output, size_t length) {
    auto* config = static_cast<TlsConfig*>(self);
    std::lock_guard<std::mutex> g(config->randomLock_);
    return mbedtls_ctr_drbg_random(&config->contexts_.drbg, output, length);
}

int TlsConfig::selectServerName(void* self, mbedtls_ssl_context* ssl, const unsigned char* name, size_t length) {
    auto* config = static_cast<TlsConfig*>(self);
    Dynamic serverName(String(reinterpret_cast<const char*>(name), length));
    for (const TlsIdentity& entry : config->settings_.sni) {
        bool match = false;
        try {
            match = callFunction(entry.serverNameMatch, Args(&serverName, 1)).asBool();
        } catch (...) {
            // A failing matcher is no match; nothing may escape into the TLS library.
        }
        if (match) return mbedtls_ssl_set_hs_own_cert(ssl, entry.cert->chain(), entry.key->context());
    }
    return config->settings_.own ? 0 : -1;
}

}  // namespace rt::net
