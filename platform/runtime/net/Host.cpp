/*
 * Backs sys.net.Host: a name is resolved once at construction to one IPv4 address, kept in `ip` as
 * a network-order Int beside the name given in `host`. Dotted addresses skip the name service;
 * other names go to the look-up threads with an optional time limit and cancel. fromAddress builds
 * a Host from an address alone and names it by its dotted text.
 */
#include "runtime/net/Host.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/net/NameLookup.hpp"

namespace rt {

std::optional<uint32_t> Host::resolve(const String& name, int timeoutMs, net::LookupCancel* cancel) {
    // The name reaches inet_pton and getaddrinfo as a C string, so an embedded NUL would cut it
    // short; such names are refused before any look-up.
    if (name.isNull() || name.empty() || name.view().find('\0') != std::string_view::npos) return std::nullopt;
    in_addr address{};
    if (inet_pton(AF_INET, name.c_str(), &address) == 1) return address.s_addr;
    if (std::optional<in_addr> found = net::lookUpIPv4(std::string(name.view()), timeoutMs, cancel))
        return found->s_addr;
    return std::nullopt;
}

Host::Host(const String& name) : host(name) {
    const std::optional<uint32_t> address = resolve(name);
    if (!address) throwError(String("Unknown host: ") + (name.isNull() ? String("null") : name));
    ip = int(*address);
}

Ref<Host> Host::fromAddress(uint32_t networkOrderAddress) {
    Ref<Host> h = make<Host>();
    h->ip = int(networkOrderAddress);
    h->host = h->toString();
    return h;
}

String Host::toString() const {
    in_addr addr{};
    addr.s_addr = address();
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &addr, text, sizeof text);
    return String(text);
}

String Host::reverse() const {
    in_addr addr{};
    addr.s_addr = address();
    const std::optional<std::string> name = net::lookUpName(addr);
    if (!name) throwError(String("Unknown address: ") + toString());
    return String(*name);
}

String Host::localhost() {
    char name[HOST_NAME_MAX + 1] = {};
    // The buffer is one byte longer than gethostname may fill, so the name stays NUL-terminated
    // even when truncated; on failure the result falls back to "localhost".
    if (gethostname(name, sizeof name - 1) != 0) return String("localhost");
    return String(name);
}

RT_REGISTER(Host, "sys.net.Host", [](ClassBuilder<Host>& b) {
    b.constructor<String>("name")
        .readOnlyField<&Host::host>("host")
        .readOnlyField<&Host::ip>("ip")
        .method<&Host::toString>("toString")
        .method<&Host::reverse>("reverse")
        .staticMethod<&Host::localhost>("localhost");
});

}  // namespace rt
