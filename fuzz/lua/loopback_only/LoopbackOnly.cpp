// Preloaded into the player by the Lib fuzzer: the process can reach no address but the loopback
// one, whatever host or port a call was given. Connections, datagrams and bindings elsewhere fail
// with EACCES, and a name other than localhost or a loopback address is not found, so no query
// leaves for a name server either.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace {

bool loopback(const sockaddr* address) {
    if (!address) return true;
    switch (address->sa_family) {
        case AF_INET:
            // s_addr is in network order, so ntohl puts the first octet in the top byte before the
            // shift.
            return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
        case AF_INET6: {
            const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
            if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
            // Bytes 12 to 15 of a mapped address hold the IPv4 address, so byte 12 is its first
            // octet.
            return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
        }
        // connect with AF_UNSPEC dissolves a datagram socket's association rather than reaching
        // any host.
        case AF_UNSPEC:
        case AF_UNIX:
            return true;
        default:
            return false;
    }
}

// RTLD_NEXT finds the next definition after this library, the real libc function this preloaded
// one shadows, cast to the caller's signature.
template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// EACCES with -1 is the ordinary failure form of these socket calls, so the caller sees a plain
// permission error.
int refuse() {
    errno = EACCES;
    return -1;
}

// Only a null node, the exact text "localhost", a numeric 127.x.x.x or the literal ::1 pass; any
// other name is refused before any lookup happens.
bool localName(const char* node) {
    if (!node) return true;
    if (std::strcmp(node, "localhost") == 0) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, node, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, node, &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int connect(int fd, const sockaddr* address, socklen_t length) {
    // Resolved once on the first call; C++ initialises function-local statics exactly once, even
    // across threads.
    static const auto real = next<int (*)(int, const sockaddr*, socklen_t)>("connect");
    return loopback(address) ? real(fd, address, length) : refuse();
}

__attribute__((visibility("default"))) int bind(int fd, const sockaddr* address, socklen_t length) {
    static const auto real = next<int (*)(int, const sockaddr*, socklen_t)>("bind");
    return loopback(address) ? real(fd, address, length) : refuse();
}

__attribute__((visibility("default"))) ssize_t sendto(int fd, const void* data, size_t size, int flags,
                                                      const sockaddr* address, socklen_t length) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto");
    return loopback(address) ? real(fd, data, size, flags, address, length) : refuse();
}

__attribute__((visibility("default"))) ssize_t sendmsg(int fd, const msghdr* message, int flags) {
    static const auto real = next<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
    // Only the destination in msg_name is checked; a null msg_name takes loopback's null case, and
    // a null message goes straight to the real call.
    if (message && !loopback(static_cast<const sockaddr*>(message->msg_name))) return refuse();
    return real(fd, message, flags);
}

__attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                                                       addrinfo** found) {
    static const auto real = next<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
    // getaddrinfo reports failure through its return value, not errno.
    if (!localName(node)) return EAI_NONAME;
    return real(node, service, hints, found);
}

__attribute__((visibility("default"))) hostent* gethostbyname(const char* name) {
    static const auto real = next<hostent* (*)(const char*)>("gethostbyname");
    if (!localName(name)) {
        // gethostbyname signals failure by a null result with the reason in h_errno.
        h_errno = HOST_NOT_FOUND;
        return nullptr;
    }
    return real(name);
}

}  // extern "C"
