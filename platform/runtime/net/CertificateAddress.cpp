/*
 * Turns a host that is an IPv4 or IPv6 literal into its raw address bytes and compares those bytes
 * with a parsed certificate's subjectAltName iPAddress entries, so identity can be checked by
 * address.
 */
#include "runtime/net/CertificateAddress.hpp"

#include <arpa/inet.h>

#include <cstring>
#include <string>

namespace rt::net {

std::optional<std::vector<uint8_t>> ipLiteral(std::string_view host) {
    // Brackets around an IPv6 literal, as in "[::1]", are stripped before parsing.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string text(host);
    uint8_t bytes[16];
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return std::vector<uint8_t>(bytes, bytes + 4);
    if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) return std::vector<uint8_t>(bytes, bytes + 16);
    return std::nullopt;
}

bool certificateNamesAddress(const mbedtls_x509_crt& cert, const std::vector<uint8_t>& address) {
    // The parser keeps every GeneralName, iPAddress ([7], the bytes in network order) included.
    constexpr int kIpAddressTag = MBEDTLS_ASN1_CONTEXT_SPECIFIC | MBEDTLS_X509_SAN_IP_ADDRESS;
    // A match needs the iPAddress tag and an equal length, so a 4-byte IPv4 address never matches
    // a 16-byte IPv6 entry.
    for (const mbedtls_x509_sequence* san = &cert.subject_alt_names; san && san->buf.p; san = san->next)
        if (san->buf.tag == kIpAddressTag && san->buf.len == address.size() &&
            std::memcmp(san->buf.p, address.data(), address.size()) == 0)
            return true;
    return false;
}

}  // namespace rt::net
