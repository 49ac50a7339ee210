/*
 * Builds one mbed TLS configuration from TlsSettings, rejecting settings that could not work, and
 * supplies the two callbacks the library calls back into: random numbers and the choice of
 * identity by server name. Both callbacks are registered with `this` as their context, so the
 * TlsConfig has to stay alive as long as any session made from its configuration can run a
 * handshake.
 */
#include "runtime/net/TlsConfig.hpp"

#include <mbedtls/ctr_drbg.h>

#include "runtime/codec/SecureRandom.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/net/TlsErrors.hpp"

namespace rt::net {

// From here on only settings_ is read, since the parameter has been moved from.
TlsConfig::TlsConfig(TlsSettings settings) : settings_(std::move(settings)) {
    int rc =
        mbedtls_ssl_config_defaults(&contexts_.conf, settings_.server ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT,
                                    MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    if (rc != 0) throwError(String("TLS configuration failed: ") + tlsErrorText(rc));
    mbedtls_ssl_conf_rng(&contexts_.conf, &TlsConfig::random, this);
    mbedtls_ssl_conf_authmode(&contexts_.conf, settings_.authMode);
    // Any mode other than VERIFY_NONE needs a non-empty trust chain, so a missing CA fails here
    // rather than at the first handshake.
    if (settings_.authMode != MBEDTLS_SSL_VERIFY_NONE) {
        if (!settings_.ca || settings_.ca->isEmpty())
            throwError(String("No trusted certificates to verify the peer with"));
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

int TlsConfig::random(void*, unsigned char* output, size_t length) {
    try {
        secureRandomFill(output, length);
        return 0;
    } catch (...) {
        // An exception thrown through the library's C frames would not unwind cleanly, so any
        // failure becomes the library's entropy error.
        return MBEDTLS_ERR_CTR_DRBG_ENTROPY_SOURCE_FAILED;  // nothing may escape into the TLS library
    }
}

// Entries are tried in the order they were added, and the first whose matcher returns true wins:
// with two entries both matching "x", the first one's certificate is used.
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
    // With no matching entry, 0 keeps the default identity set on the configuration; without a
    // default, -1 fails the handshake.
    return config->settings_.own ? 0 : -1;
}

}  // namespace rt::net
