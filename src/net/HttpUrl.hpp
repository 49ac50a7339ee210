#pragma once
// The parts of an address the HTTP client fetches: "[http[s]://]host[:port][rest]".
#include <optional>

#include "runtime/core/String.hpp"

namespace kestrin::net {

struct HttpUrl {
    bool secure = false;
    rt::String host;
    int port = 80;
    rt::String path;  // "/" when the address has none; blanks and control bytes percent-encoded

    // Nothing when the text is no address the client can fetch (also for CR, LF or NUL in it;
    // one LF at its very end is dropped).
    static std::optional<HttpUrl> parse(const rt::String& url);
};

}  // namespace kestrin::net
