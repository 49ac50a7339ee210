#include "net/HttpUrl.hpp"

namespace kestrin::net {

namespace {

bool isHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// Host, optional ":digits" port and the rest, from `t` (after any scheme).
std::optional<HttpUrl> split(std::string_view t, bool secure) {
    size_t h = 0;
    while (h < t.size() && isHostChar(t[h])) ++h;
    if (h == 0) return std::nullopt;
    HttpUrl u;
    u.secure = secure;
    u.host = rt::String(t.substr(0, h));
    u.port = secure ? 443 : 80;
    size_t rest = h;
    if (rest + 1 < t.size() && t[rest] == ':' && t[rest + 1] >= '0' && t[rest + 1] <= '9') {
        long port = 0;
        for (++rest; rest < t.size() && t[rest] >= '0' && t[rest] <= '9'; ++rest)
            port = std::min(port * 10 + (t[rest] - '0'), 100000L);
        if (port < 1 || port > 65535) return std::nullopt;
        u.port = int(port);
    }
    // Blanks and control bytes would break the request line: they go percent-encoded.
    std::string path;
    for (char c : t.substr(rest)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte != 0x7F) {
            path += c;
            continue;
        }
        static constexpr char hex[] = "0123456789ABCDEF";
        path += '%';
        path += hex[byte >> 4];
        path += hex[byte & 15];
    }
    u.path = rt::String(path.empty() ? std::string("/") : path);
    return u;
}

}  // namespace

std::optional<HttpUrl> HttpUrl::parse(const rt::String& url) {
    if (url.isNull()) return std::nullopt;
    std::string_view t = url.view();
    // One line feed at the very end, as a line read from a file ends, is no part of the address.
    if (!t.empty() && t.back() == '\n') t.remove_suffix(1);
    if (t.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return std::nullopt;
    for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
        if (t.substr(0, scheme.size()) != scheme) continue;
        std::string_view rest = t.substr(scheme.size());
        if (!rest.empty() && isHostChar(rest[0])) return split(rest, scheme.size() == 8);
        break;  // no host after the scheme: the scheme's letters are read as the host
    }
    return split(t, false);
}

}  // namespace kestrin::net
