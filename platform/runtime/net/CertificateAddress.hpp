#pragma once
// Server identity by address: a host given as an IP literal is matched against the
// certificate's iPAddress names (as browsers and curl do), never its DNS names or common name,
// and is not sent as a server name.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <mbedtls/x509_crt.h>

namespace rt::net {

// The 4 or 16 address bytes of an IPv4 or IPv6 literal ("[::1]" too); nothing for a host name.
std::optional<std::vector<uint8_t>> ipLiteral(std::string_view host);

// True when one of the certificate's subjectAltName iPAddress entries is `address`.
bool certificateNamesAddress(const mbedtls_x509_crt& cert, const std::vector<uint8_t>& address);

}  // namespace rt::net
