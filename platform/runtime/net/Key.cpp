/*
 * Parses public or private keys into an mbedtls_pk_context owned by each Key, from a file, PEM
 * text or DER bytes. Every path makes the Key first so its context is initialized, parses into it,
 * and throws on a non-zero mbedtls result, dropping the half-made Key.
 */
#include "runtime/net/Key.hpp"

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/Bytes.hpp"
#include "runtime/net/CredentialFile.hpp"
#include "runtime/net/TlsErrors.hpp"

namespace rt {

namespace {
// A null passphrase goes to the parser as a null pointer.
const unsigned char* passBytes(const String& pass) {
    return pass.isNull() ? nullptr : reinterpret_cast<const unsigned char*>(pass.data());
}

[[noreturn]] void keyFailure(int rc) { throwError(String("Invalid key: ") + net::tlsErrorText(rc)); }
}  // namespace

Key::Key() { mbedtls_pk_init(&pk_); }
Key::~Key() { mbedtls_pk_free(&pk_); }

Ref<Key> Key::loadFile(const String& file, bool isPublic, const String& pass) {
    if (file.isNull()) throwError(String("Invalid argument: file expected"));
    Ref<Key> k = make<Key>();
    std::vector<uint8_t> text = net::readCredentialFile(file, "key file");
    int rc = isPublic ? mbedtls_pk_parse_public_key(k->context(), text.data(), text.size())
                      : mbedtls_pk_parse_key(k->context(), text.data(), text.size(), passBytes(pass), pass.length());
    // The buffer is zeroed before the result is checked, so the key text is cleared on success and
    // on failure alike.
    net::wipe(text);
    if (rc != 0) throwError(String("Cannot load key file ") + file + ": " + net::tlsErrorText(rc));
    return k;
}

Ref<Key> Key::readPEM(const String& data, bool isPublic, const String& pass) {
    if (data.isNull()) throwError(String("Invalid argument: PEM text expected"));
    Ref<Key> k = make<Key>();
    // The PEM parser wants the terminating NUL counted.
    auto* text = reinterpret_cast<const unsigned char*>(data.c_str());
    int rc = isPublic ? mbedtls_pk_parse_public_key(k->context(), text, data.length() + 1)
                      : mbedtls_pk_parse_key(k->context(), text, data.length() + 1, passBytes(pass), pass.length());
    if (rc != 0) keyFailure(rc);
    return k;
}

Ref<Key> Key::readDER(const Ref<Bytes>& data, bool isPublic) {
    if (!data) throwError(String("Invalid argument: bytes expected"));
    Ref<Key> k = make<Key>();
    int rc = isPublic ? mbedtls_pk_parse_public_key(k->context(), data->data(), data->size())
                      : mbedtls_pk_parse_key(k->context(), data->data(), data->size(), nullptr, 0);
    if (rc != 0) keyFailure(rc);
    return k;
}

RT_REGISTER(Key, "sys.ssl.Key", [](ClassBuilder<Key>& b) {
    b.staticMethod<&Key::loadFile>("loadFile(file, isPublic, pass)")
        .staticMethod<&Key::readPEM>("readPEM(data, isPublic, pass)")
        .staticMethod<&Key::readDER>("readDER(data, isPublic)");
});

}  // namespace rt
