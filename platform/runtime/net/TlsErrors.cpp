/*
 * Turns an mbed TLS error code into text of at most 255 bytes.
 */
#include "runtime/net/TlsErrors.hpp"

#include <mbedtls/error.h>

namespace rt::net {

String tlsErrorText(int code) {
    char text[256] = {};
    mbedtls_strerror(code, text, sizeof text);
    return String(text);
}

}  // namespace rt::net
