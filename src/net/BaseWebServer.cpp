#include "net/BaseWebServer.hpp"

#include <charconv>
#include <cstring>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin::net {

using rt::Dynamic;
using rt::String;

namespace {

// Length of the header block including its empty line, or 0 while it is incomplete. The first
// `scanned` bytes are known to hold no end of it.
size_t headLength(std::string_view bytes, size_t scanned) {
    for (size_t lf = bytes.find('\n', scanned > 2 ? scanned - 2 : 0); lf != std::string_view::npos;
         lf = bytes.find('\n', lf + 1)) {
        size_t next = lf + 1;
        if (next < bytes.size() && bytes[next] == '\n') return next + 1;
        if (next + 1 < bytes.size() && bytes[next] == '\r' && bytes[next + 1] == '\n') return next + 2;
    }
    return 0;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
    return t;
}

// How the request's body is framed, read from its header block the way the parser reads headers.
struct Framing {
    int refuse = 0;  // a status that answers the request instead, or 0
    size_t contentLength = 0;
};

Framing framingOf(std::string_view head, int mostHeaders) {
    Framing f;
    std::optional<std::string_view> length;
    bool transferEncoding = false;
    int lines = 0;
    for (size_t start = head.find('\n'); start != std::string_view::npos && start + 1 < head.size();) {
        // Each header costs a map entry and, for a page, a table field: a head of thousands is
        // refused before any of that is made.
        if (mostHeaders > 0 && ++lines > mostHeaders + 1) {  // the last line is the empty one
            f.refuse = 431;
            return f;
        }
        size_t end = head.find('\n', start + 1);
        std::string_view line =
            head.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
        start = end;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view name, value;
        if (line.empty() || !HTTPRequest::matchHeader(line, name, value)) continue;  // the parser refuses it
        const bool coding = equalsIgnoringCase(name, "Transfer-Encoding");
        if (!coding && !equalsIgnoringCase(name, "Content-Length")) continue;
        // The parser finds a name anywhere in its line; a peer in front of us may read "X
        // Content-Length", "X\0Content-Length" or a folded " Content-Length" as no length at all,
        // and the two of us would end the body in different places.
        if (name.data() != line.data()) {
            f.refuse = 400;
            return f;
        }
        if (coding) {
            transferEncoding = true;
            continue;
        }
        value = trimmed(value);
        // Two lengths that disagree leave the end of the body to whoever reads it: refused.
        if (length && *length != value) f.refuse = 400;
        length = value;
    }
    if (transferEncoding) {
        if (!f.refuse) f.refuse = length ? 400 : 411;  // a length beside a coding is a smuggling shape
        return f;
    }
    if (f.refuse || !length) return f;
    auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), f.contentLength);
    if (ec != std::errc() || end != length->data() + length->size() || length->empty()) f.refuse = 400;
    return f;
}

// "Connection: close": the peer sends nothing more and waits for the end of the connection.
bool asksToClose(const HTTPRequest& request) {
    for (const auto& [name, value] : request.headers->raw())
        if (equalsIgnoringCase(name.view(), "Connection") && value.isString() &&
            equalsIgnoringCase(trimmed(rt::toString(value).view()), "close"))
            return true;
    return false;
}

void traceFramingError(const Dynamic& value) {
    static const rt::PosInfos pos{"BaseWebServer.cpp", 0, "BaseWebServer", "readClientMessage"};
    rt::trace(value, &pos);
}

const char* refusalText(int code) {
    switch (code) {
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Bad Request";
    }
}

// The connection reads nothing after a refused request: its framing cannot be trusted.
ClientMessageResult refuse(int consumed, int code) {
    return {consumed, Dynamic(rt::make<RequestRefusal>(code, refusalText(code))), true};
}

}  // namespace

BaseWebServer::BaseWebServer(String host, int port) : ThreadSocketServer(std::move(host), port) {
    readClientMessage = [this](const Dynamic& client, rt::Bytes& buf, int pos, int len) {
        return cutRequest(client, buf, pos, len);
    };
    clientMessage = [this](const Dynamic& client, const Dynamic& msg) { dispatch(client, msg); };
    clientMessageAtOnce = [this](const Dynamic& client, const Dynamic& msg) { return answerAtOnce(client, msg); };
    refusal = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\nConnection: close\r\n\r\n";
}

std::optional<ClientMessageResult> BaseWebServer::cutRequest(const Dynamic& client, rt::Bytes& buf, int pos, int len) {
    std::string_view bytes(reinterpret_cast<const char*>(buf.data()) + pos, size_t(len));
    auto* c = client.as<BaseWebServerClient>();
    // What was learnt of the request at the front of the buffer while it arrived, so a request
    // sent a byte at a time costs each byte once, not the whole request again.
    BaseWebServerClient::Arriving* arriving = c && pos == 0 ? &c->arriving : nullptr;
    if (arriving && arriving->whole > bytes.size()) return std::nullopt;  // its body is still due
    const size_t head = headLength(bytes, arriving ? arriving->scanned : 0);
    if (head == 0) {
        // A full buffer can take no more: answer rather than drop the connection unanswered.
        if (len >= maxBufferSize) return refuse(len, bytes.find('\n') == std::string_view::npos ? 414 : 431);
        if (arriving) arriving->scanned = bytes.size();
        return std::nullopt;
    }
    const Framing framing = framingOf(bytes.substr(0, head), maxHeaderCount);
    if (framing.refuse) return refuse(len, framing.refuse);
    const size_t body = framing.contentLength;
    if (body > size_t(maxBufferSize) - head) return refuse(len, 413);  // could never be buffered
    if (bytes.size() < head + body) {
        if (arriving) arriving->whole = head + body;
        return std::nullopt;
    }
    const int total = int(head + body);
    if (!c) return ClientMessageResult{total, Dynamic()};
    c->arriving = {};
    try {
        rt::Ref<rt::Bytes> whole = rt::make<rt::Bytes>(buf.data() + pos, size_t(total));
        return ClientMessageResult{total, Dynamic(c->readRequest(whole, 0, total))};
    } catch (const rt::Thrown& t) {
        auto* error = t.value().as<HTTPError>();
        if (!error && !t.value().isString()) throw;
        traceFramingError(t.value());
        return refuse(total, error ? error->code : 400);
    }
}

void BaseWebServer::dispatch(const Dynamic& client, const Dynamic& msg) {
    auto* c = client.as<BaseWebServerClient>();
    if (!c) return;
    if (auto* refused = msg.as<RequestRefusal>()) {
        c->setError(refused->code, String(refused->text), String());
        c->setHeader(String("Connection"), String("close"));
        try {
            c->finalize();
        } catch (...) {}
        closeAfterSending(c->socket);  // what follows on the connection cannot be framed
        return;
    }
    rt::Ref<HTTPRequest> request(msg.as<HTTPRequest>());
    c->processRequest(request, String());
    if (request && asksToClose(*request)) closeAfterSending(c->socket);
}

bool BaseWebServer::answerAtOnce(const Dynamic& client, const Dynamic& msg) {
    auto* c = client.as<BaseWebServerClient>();
    rt::Ref<HTTPRequest> request(msg.as<HTTPRequest>());
    if (!c || !request || !c->answerAtOnce(request)) return false;
    if (asksToClose(*request)) closeAfterSending(c->socket);
    return true;
}

RT_REGISTER(BaseWebServer, "BaseWebServer", [](rt::ClassBuilder<BaseWebServer>& b) {
    b.extends<ThreadSocketServer>()
        .constructor<String, int>("host, port")
        .field<&BaseWebServer::maxHeaderCount>("maxHeaderCount");
});

}  // namespace kestrin::net
