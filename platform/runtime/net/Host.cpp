#include "runtime/net/Host.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "runtime/core/Blocking.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace rt {

namespace {
bool resolveIPv4(const String& name, in_addr& out) {
    if (name.isNull() || name.empty() || name.view().find('\0') != std::string_view::npos) return false;
    if (inet_pton(AF_INET, name.c_str(), &out) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc;
    {
        BlockingRegion region;  // name service lookups can take seconds
        rc = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    }
    if (rc != 0 || !found) return false;
    out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}
}  // namespace

Host::Host(const String& name) : host(name) {
    in_addr addr{};
    if (!resolveIPv4(name, addr)) throwError(String("Unknown host: ") + (name.isNull() ? String("null") : name));
    ip = int(addr.s_addr);
}

Ref<Host> Host::fromAddress(uint32_t networkOrderAddress) {
    Ref<Host> h(new Host());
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
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address();
    char name[NI_MAXHOST];
    int rc;
    {
        BlockingRegion region;
        rc = getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, name, sizeof name, nullptr, 0, NI_NAMEREQD);
    }
    if (rc != 0) throwError(String("Unknown address: ") + toString());
    return String(name);
}

String Host::localhost() {
    char name[HOST_NAME_MAX + 1] = {};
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
