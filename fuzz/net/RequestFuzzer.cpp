// Request bytes through the parser and the server's framing. The parser may only refuse with an
// HTTPError or ask for more input; the framing must cut the same requests whether the bytes come
// at once or in pieces (the first byte sets the piece size), and nothing may escape it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/BaseWebServer.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/io/IoError.hpp"

namespace {

using namespace kestrin::net;
constexpr int kBuffer = 4096;

void parseWhole(const uint8_t* data, size_t size) {
    auto bytes = rt::make<rt::Bytes>(data, size);
    try {
        HTTPRequest::read(bytes, 0, bytes->length());
    } catch (const rt::Thrown& t) {
        if (!t.value().as<HTTPError>() && !rt::io::isEof(t.value())) std::abort();
    }
}

std::string text(const rt::StringMap& map) {
    std::string out;
    for (const auto& [k, v] : map.raw()) out += k.str() + "=" + (v.isNull() ? "~" : rt::toString(v).str()) + ";";
    return out;
}

std::string describe(const rt::Dynamic& msg) {
    if (auto* refused = msg.as<RequestRefusal>()) return "refused " + std::to_string(refused->code);
    auto* r = msg.as<HTTPRequest>();
    if (!r) std::abort();  // the framing always hands over a request or a refusal
    return r->ourl.str() + (r->method == httpPost() ? " P " : " G ") + text(*r->headers) + text(*r->params) +
           text(*r->posts);
}

// The framing's messages for the bytes in pieces of `step`, up to the first refusal.
std::string frame(const uint8_t* data, size_t size, size_t step) {
    auto server = rt::make<BaseWebServer>(rt::String("127.0.0.1"), 0);
    server->maxBufferSize = kBuffer;
    const rt::Dynamic client(rt::make<BaseWebServerClient>(rt::make<rt::Socket>()));
    auto buf = rt::make<rt::Bytes>(size_t(kBuffer));
    std::string out;
    bool closed = false;
    int held = 0;
    for (size_t at = 0; at < size && !closed;) {
        if (held == kBuffer) return out + "overflow";
        const size_t n = std::min({step, size - at, size_t(kBuffer - held)});
        std::memcpy(buf->data() + held, data + at, n);
        at += n;
        try {
            held = server->takeMessages(client, *buf, held + int(n), [&](const rt::Dynamic& msg) {
                if (closed) return;
                out += describe(msg) + "\n";
                closed = msg.as<RequestRefusal>() != nullptr;
            });
        } catch (...) {
            std::abort();  // a request the framing could neither cut nor refuse
        }
    }
    return closed ? out : out + "left " + std::to_string(held);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (rt::setTrace([](const rt::Dynamic&, const rt::PosInfos*) {}), true);
    (void)quiet;
    if (size == 0) return 0;
    const size_t step = size_t(data[0] % 8) + 1;
    ++data;
    --size;
    parseWhole(data, size);
    if (frame(data, size, size) != frame(data, size, step)) std::abort();
    return 0;
}
