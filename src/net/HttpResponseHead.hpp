#pragma once
// The head of an HTTP response: status line and header lines up to the empty line.
#include <optional>

#include "runtime/core/Containers.hpp"

namespace kestrin::net {

struct HttpResponseHead {
    int status = 0;
    rt::Ref<rt::StringMap> headers;
    std::optional<int64_t> contentLength;
    bool chunked = false;

    // The head's bytes through its final "\r\n\r\n". Throws "Response status error" when the
    // status is missing, not a number or 0, "Invalid Content-Length" for a length that is not a
    // whole number of bytes and "Conflicting Content-Length" for two lengths that differ.
    static HttpResponseHead parse(std::string_view head);
    // Where the head ends (after its empty line) in `bytes`, or 0 while it is incomplete; the
    // search starts at `from`.
    static size_t endOf(std::string_view bytes, size_t from = 0);
};

}  // namespace kestrin::net
