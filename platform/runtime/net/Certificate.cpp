/*
 * Wraps an mbedTLS certificate chain that every Certificate made from it shares. Each object holds
 * the chain through a shared_ptr, plus a pointer to the one entry it looks at, so next() returns a
 * new view that keeps the chain alive. The loaders parse PEM or DER into a fresh chain and treat a
 * chain whose first entry was never filled as a failure. The system roots are parsed once into
 * sharedDefaults and handed to loadDefaults callers as a DER copy.
 */
#include "runtime/net/Certificate.hpp"

#include <mbedtls/oid.h>

#include <mutex>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/Bytes.hpp"
#include "runtime/net/CredentialFile.hpp"
#include "runtime/net/TlsErrors.hpp"

namespace rt {

namespace {

constexpr const char* kDefaultTrustRoots = "/etc/ssl/certs/ca-certificates.crt";

String requireText(const String& s, const char* what) {
    if (s.isNull()) throwError(String("Invalid argument: ") + what + " expected");
    return s;
}

// Walks the name's linked entries and compares the short name mbedTLS gives each attribute OID
// with `field`. It returns the first match's raw value bytes. Entries with an unknown OID are
// skipped, and a null field or no match gives a null String.
String attribute(const mbedtls_x509_name* name, const String& field) {
    if (field.isNull()) return String();
    for (; name; name = name->next) {
        const char* shortName = nullptr;
        if (name->oid.p && mbedtls_oid_get_attr_short_name(&name->oid, &shortName) == 0 && shortName &&
            field == shortName)
            return String(reinterpret_cast<const char*>(name->val.p), name->val.len);
    }
    return String();
}

}  // namespace

// current_ points at the chain's head entry, which has no raw data until something is parsed, so
// isEmpty stays true until then.
Certificate::Certificate() : chain_(std::make_shared<Chain>()), current_(&chain_->crt) {}

Certificate::Certificate(std::shared_ptr<Chain> chain, const mbedtls_x509_crt* current)
    : chain_(std::move(chain)), current_(current) {}

Certificate::~Certificate() = default;

Ref<Certificate> Certificate::loadFile(const String& file) {
    Ref<Certificate> c = make<Certificate>();
    const std::vector<uint8_t> text = net::readCredentialFile(requireText(file, "file"), "certificate file");
    int rc = mbedtls_x509_crt_parse(c->chain(), text.data(), text.size());
    // A positive count means some entries of a bundle were skipped; the rest is usable.
    if (rc < 0 || c->isEmpty())
        throwError(String("Cannot load certificate file ") + file + ": " + net::tlsErrorText(rc));
    return c;
}

Ref<Certificate> Certificate::loadPath(const String& path) {
    Ref<Certificate> c = make<Certificate>();
    int rc = mbedtls_x509_crt_parse_path(c->chain(), requireText(path, "path").c_str());
    if (rc < 0 || c->isEmpty())
        throwError(String("Cannot load certificates from ") + path + ": " + net::tlsErrorText(rc));
    return c;
}

Ref<Certificate> Certificate::fromString(const String& pem) {
    Ref<Certificate> c = make<Certificate>();
    c->add(pem);
    return c;
}

// The mutex guards the lazy load. If loadFile throws, roots stays null and the next call tries
// again.
Ref<Certificate> Certificate::sharedDefaults() {
    static std::mutex lock;
    static Ref<Certificate> roots;
    std::lock_guard<std::mutex> g(lock);
    if (!roots) roots = loadFile(String(kDefaultTrustRoots));
    return roots;
}

Ref<Certificate> Certificate::loadDefaults() {
    // Handshakes on other threads read the shared chain while they run: callers get a copy.
    Ref<Certificate> copy = make<Certificate>();
    // The walk stops at an entry without raw data, which is the unfilled head of an empty chain.
    for (const mbedtls_x509_crt* c = sharedDefaults()->chain(); c && c->raw.p; c = c->next)
        if (mbedtls_x509_crt_parse_der(copy->chain(), c->raw.p, c->raw.len) != 0)
            throwError(String("Cannot copy the default trust roots"));
    return copy;
}

void Certificate::add(const String& pem) {
    requireText(pem, "PEM text");
    // The PEM parser wants the terminating NUL counted.
    int rc = mbedtls_x509_crt_parse(chain(), reinterpret_cast<const unsigned char*>(pem.c_str()), pem.length() + 1);
    // Unlike loadFile, a positive count of skipped entries is an error here too, reported as an
    // invalid format.
    if (rc != 0)
        throwError(String("Invalid certificate: ") + net::tlsErrorText(rc < 0 ? rc : MBEDTLS_ERR_X509_INVALID_FORMAT));
}

void Certificate::addDER(const Ref<Bytes>& der) {
    if (!der) throwError(String("Invalid argument: bytes expected"));
    int rc = mbedtls_x509_crt_parse_der(chain(), der->data(), der->size());
    if (rc != 0) throwError(String("Invalid certificate: ") + net::tlsErrorText(rc));
}

// Every accessor goes through this, so an empty chain fails with one message rather than reading
// an unfilled entry.
const mbedtls_x509_crt* Certificate::currentOrThrow() const {
    if (isEmpty()) throwError(String("Empty certificate"));
    return current_;
}

String Certificate::get_commonName() const { return attribute(&currentOrThrow()->subject, String("CN")); }

Ref<Array> Certificate::get_altNames() const {
    Ref<Array> names = makeArray();
    // Only DNS-name entries are collected, and the other alternative-name kinds are skipped.
    for (const mbedtls_x509_sequence* san = &currentOrThrow()->subject_alt_names; san && san->buf.p; san = san->next)
        if (san->buf.tag == (MBEDTLS_ASN1_CONTEXT_SPECIFIC | MBEDTLS_X509_SAN_DNS_NAME))
            names->push(Dynamic(String(reinterpret_cast<const char*>(san->buf.p), san->buf.len)));
    return names;
}

String Certificate::subject(const String& field) const { return attribute(&currentOrThrow()->subject, field); }
String Certificate::issuer(const String& field) const { return attribute(&currentOrThrow()->issuer, field); }

Ref<Certificate> Certificate::next() const {
    const mbedtls_x509_crt* following = currentOrThrow()->next;
    // A null result marks the last certificate. A non-null one shares chain_, so the chain lives
    // as long as any of its views.
    if (!following || !following->raw.p) return nullptr;
    return make<Certificate>(chain_, following);
}

RT_REGISTER(Certificate, "sys.ssl.Certificate", [](ClassBuilder<Certificate>& b) {
    b.constructor<>()
        .staticMethod<&Certificate::loadFile>("loadFile(file)")
        .staticMethod<&Certificate::loadPath>("loadPath(path)")
        .staticMethod<&Certificate::fromString>("fromString(pem)")
        .staticMethod<&Certificate::loadDefaults>("loadDefaults")
        .method<&Certificate::add>("add(pem)")
        .method<&Certificate::addDER>("addDER(der)")
        .property<&Certificate::get_commonName>("commonName")
        .property<&Certificate::get_altNames>("altNames")
        .method<&Certificate::subject>("subject(field)")
        .method<&Certificate::issuer>("issuer(field)")
        .method<&Certificate::next>("next");
});

}  // namespace rt
