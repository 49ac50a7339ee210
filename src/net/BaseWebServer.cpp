#include "net/BaseWebServer.hpp"

#include <charconv>
#include <cstring>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin::net {

using rt::Dynamic;
using rt::String;

namespace {

// Length of the header block including its empty line, or 0 while it is incomplete.
size_t headLength(std::string_view bytes) {
    for (size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', lf + 1)) {
        size_t next = lf + 1;
        if (next < bytes.size() && bytes[next] == '\n') return next + 1;
        if (next + 1 < bytes.size() && bytes[next] == '\r' && bytes[next + 1] == '\n') return next + 2;
    }
    return 0;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
    return t;
}

// The value of the first header of that name in the block, if any.
std::optional<std::string_view> headerValue(std::string_view head, std::string_view name) {
    size_t start = head.find('\n');
    while (start != std::string_view::npos && start + 1 < head.size()) {
        size_t end = head.find('\n', start + 1);
        std::string_view line = head.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && equalsIgnoringCase(trimmed(line.substr(0, colon)), name))
            return trimmed(line.substr(colon + 1));
        start = end;
    }
    return std::nullopt;
}

void traceFramingError(const Dynamic& value) {
    static const rt::PosInfos pos{"BaseWebServer.cpp", 0, "BaseWebServer", "readClientMessage"};
    rt::trace(value, &pos);
}

ClientMessageResult refuse(int consumed, int code, const char* text) {
    return {consumed, Dynamic(rt::make<RequestRefusal>(code, text))};
}

}  // namespace

BaseWebServer::BaseWebServer(String host, int port) : ThreadSocketServer(std::move(host), port) {
    readClientMessage = [this](const Dynamic& client, rt::Bytes& buf, int pos, int len) {
        return cutRequest(client, buf, pos, len);
    };
    clientMessage = [this](const Dynamic& client, const Dynamic& msg) { dispatch(client, msg); };
}

std::optional<ClientMessageResult> BaseWebServer::cutRequest(const Dynamic& client, rt::Bytes& buf, int pos, int len) {
    std::string_view bytes(reinterpret_cast<const char*>(buf.data()) + pos, size_t(len));
    const size_t head = headLength(bytes);
    if (head == 0) {
        // A full buffer can take no more: answer rather than drop the connection unanswered.
        if (len >= maxBufferSize) return refuse(len, 431, "Request Header Fields Too Large");
        return std::nullopt;
    }
    size_t body = 0;
    if (headerValue(bytes.substr(0, head), "Transfer-Encoding")) return refuse(len, 411, "Length Required");
    if (auto length = headerValue(bytes.substr(0, head), "Content-Length")) {
        auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), body);
        if (ec != std::errc() || end != length->data() + length->size()) return refuse(len, 400, "Bad Request");
        if (head + body > size_t(maxBufferSize)) return refuse(len, 413, "Payload Too Large");  // could never be buffered
    }
    if (bytes.size() < head + body) return std::nullopt;
    const int total = int(head + body);
    auto* c = client.as<BaseWebServerClient>();
    if (!c) return ClientMessageResult{total, Dynamic()};
    try {
        rt::Ref<rt::Bytes> whole = rt::make<rt::Bytes>(buf.data() + pos, size_t(total));
        return ClientMessageResult{total, Dynamic(c->readRequest(whole, 0, total))};
    } catch (const rt::Thrown& t) {
        auto* error = t.value().as<HTTPError>();
        if (!error && !t.value().isString()) throw;
        traceFramingError(t.value());
        return refuse(total, error ? error->code : 400, "Bad Request");
    }
}

void BaseWebServer::dispatch(const Dynamic& client, const Dynamic& msg) {
    auto* c = client.as<BaseWebServerClient>();
    if (!c) return;
    if (auto* refused = msg.as<RequestRefusal>()) {
        c->setError(refused->code, String(refused->text), String());
        try {
            c->finalize();
        } catch (...) {
        }
        stopClient(c->socket);  // what follows on the connection cannot be framed
        return;
    }
    c->processRequest(rt::Ref<HTTPRequest>(msg.as<HTTPRequest>()), String());
}

RT_REGISTER(BaseWebServer, "BaseWebServer", [](rt::ClassBuilder<BaseWebServer>& b) {
    b.extends<ThreadSocketServer>().constructor<String, int>();
});

}  // namespace kestrin::net
