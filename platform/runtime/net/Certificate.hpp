#pragma once
// X.509 certificates ("sys.ssl.Certificate"): a chain read from PEM or DER; each object looks at
// one certificate of the chain, `next()` at the one after it.
#include <memory>

#include <mbedtls/x509_crt.h>

#include "runtime/core/Containers.hpp"

namespace rt {

class Bytes;

class Certificate : public Object {
    RT_CLASS(Certificate)
public:
    Certificate();
    ~Certificate() override;

    static Ref<Certificate> loadFile(const String& file);
    // Every certificate file of a directory.
    static Ref<Certificate> loadPath(const String& path);
    static Ref<Certificate> fromString(const String& pem);
    // The system's trust roots (/etc/ssl/certs/ca-certificates.crt), read once: a chain of the
    // caller's own, which it may add to without changing anyone else's trust.
    static Ref<Certificate> loadDefaults();
    // The one chain of those roots that TLS connections share; never changed after loading.
    static Ref<Certificate> sharedDefaults();

    // Appends more certificates to the chain.
    void add(const String& pem);
    void addDER(const Ref<Bytes>& der);

    String get_commonName() const;
    Ref<Array> get_altNames() const;
    // One attribute ("CN", "O", "C", ...) of the subject or issuer name; null when absent.
    String subject(const String& field) const;
    String issuer(const String& field) const;
    Ref<Certificate> next() const;

    // The whole chain, for the TLS layer.
    mbedtls_x509_crt* chain() { return &chain_->crt; }
    bool isEmpty() const { return current_ == nullptr || current_->raw.p == nullptr; }

private:
    friend struct detail::Maker;
    struct Chain {
        mbedtls_x509_crt crt;
        Chain() { mbedtls_x509_crt_init(&crt); }
        ~Chain() { mbedtls_x509_crt_free(&crt); }
    };
    Certificate(std::shared_ptr<Chain> chain, const mbedtls_x509_crt* current);
    const mbedtls_x509_crt* currentOrThrow() const;

    std::shared_ptr<Chain> chain_;
    const mbedtls_x509_crt* current_;
};

}  // namespace rt
