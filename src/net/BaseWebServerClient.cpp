/*
 * The response side of one connection: processRequest resets status, headers, body and started_
 * for each request, page code fills them through setHeader, writeString, setRedirect or setError,
 * and finalize, sendData, sendHead or sendHeadAndFile turn them into bytes on output. When output
 * is a ConnectionOutput, head and body go over in one call (writeParts, writePieces or writeFile)
 * so they can leave in one system call or be queued together; any other Output gets plain
 * writeData calls. frameBody runs before finalize and sendData build the head, so Content-Length
 * is the only framing of those bodies.
 */
#include "net/BaseWebServerClient.hpp"

#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "net/ConnectionOutput.hpp"
#include "net/HeaderText.hpp"
#include "net/ThreadSocketServer.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin::net {

using rt::String;

namespace {

// A fresh map is built from the fixed rows for each client; keys are extensions without their dot,
// as getFileContentType looks them up.
rt::Ref<rt::StringMap> mimeTable() {
    static const std::pair<const char*, const char*> rows[] = {
        {"css", "text/css"},   {"gif", "image/gif"},   {"html", "text/html"},
        {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"js", "application/javascript"},
        {"png", "image/png"},  {"txt", "text/plain"},  {"xml", "text/xml"},
    };
    auto map = rt::make<rt::StringMap>();
    for (const auto& [ext, type] : rows) map->set(String(ext), rt::Dynamic(type));
    return map;
}

// A null value prints as the text "null", so a null status text or header value still yields a
// line rather than failing.
std::string textOrNull(const rt::Dynamic& v) { return v.isNull() ? "null" : rt::toString(v).str(); }

}  // namespace

namespace {
// The connection's send queue when a server watches it; a socket of its own otherwise.
rt::Ref<ConnectionOutput> connectionOutput(const rt::Ref<rt::Socket>& socket) {
    // A connection no server watches gets a queue with no wake hook, so its writes wait for room
    // in the writing thread, each wait bounded by kWriteTimeoutSeconds.
    rt::Ref<ConnectionOutput> queue = ThreadSocketServer::outputOf(socket);
    return queue ? queue : rt::make<ConnectionOutput>(socket, BaseWebServerClient::kWriteTimeoutSeconds);
}
}  // namespace

// output is built from the member socket, not from s, which is already moved from; this needs
// socket to be declared before output.
BaseWebServerClient::BaseWebServerClient(rt::Ref<rt::Socket> s)
    : mime(mimeTable()), socket(std::move(s)), output(connectionOutput(socket)) {}

rt::Ref<HTTPRequest> BaseWebServerClient::readRequest(const rt::Ref<rt::Bytes>& buf, int pos, int len) {
    return HTTPRequest::read(buf, pos, len);
}

// The root argument is unused here. The old body is replaced without being closed, and started_
// goes back to false so responseStarted speaks of this response only.
void BaseWebServerClient::processRequest(const rt::Ref<HTTPRequest>& r, const String&) {
    request = r;
    started_ = false;
    responseCode = {200, String("OK")};
    responseHeaders = createResponseHeaders();
    bufferOutput = rt::make<ResponseBody>();
}

// Each thread keeps its own cached date, so no lock is needed; it is reformatted only when time()
// moves to another second. The map holds only "Date".
rt::Ref<rt::StringMap> BaseWebServerClient::createResponseHeaders() {
    // Formatted once a second on each thread, not once a response.
    thread_local std::time_t second = -1;
    thread_local String date;
    if (const std::time_t now = std::time(nullptr); now != second) {
        date = httpDate(now);
        second = now;
    }
    auto headers = rt::make<rt::StringMap>();
    headers->set(String("Date"), rt::Dynamic(date));
    return headers;
}

// gmtime_r gives UTC fields without shared state; for example when = 0 gives tm_wday 4 and prints
// "Thu, 01 Jan 1970 00:00:00 GMT", 29 characters, well inside the 40-byte buffer.
String BaseWebServerClient::httpDate(std::time_t when) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    gmtime_r(&when, &t);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[t.tm_wday], t.tm_mday,
                  months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return String(text);
}

// The extension is what follows the last dot of the last path segment, after either slash kind:
// "img/a.b/photo.jpeg" gives "jpeg" and "image/jpeg", while "dir.d/readme" gives an empty
// extension and "unknown/unknown". A null path counts as empty.
String BaseWebServerClient::getFileContentType(const String& path) const {
    std::string_view p = path.isNull() ? std::string_view() : path.view();
    size_t slash = p.find_last_of("/\\");
    std::string_view last = slash == std::string_view::npos ? p : p.substr(slash + 1);
    size_t dot = last.rfind('.');
    String ext(dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1));
    rt::Dynamic type = mime->get(ext);
    return type.isNull() ? String("unknown/unknown") : rt::toString(type);
}

// Both checks run before the map is touched, so a refused header leaves the response headers as
// they were.
void BaseWebServerClient::setHeader(const String& name, const String& value) {
    requireHeaderName(name);
    requireHeaderValue(name, value);
    responseHeaders->set(name, rt::Dynamic(value));
}

// A null text is written as "null". The sum is taken in double, so it cannot wrap; a write that
// would cross the limit is refused whole, not cut: with 10 bytes left, an 11-byte string throws
// and the buffer stays unchanged.
void BaseWebServerClient::writeString(const String& text) {
    const String written = text.isNull() ? String("null") : text;
    if (maxBufferedBytes > 0 && double(bufferOutput->length()) + double(written.length()) > maxBufferedBytes) {
        char most[32];
        // "%.0f" prints the limit as a whole number, such as 67108864 for the default.
        std::snprintf(most, sizeof most, "%.0f", maxBufferedBytes);
        rt::throwError(String("The response would pass its limit of " + std::string(most) + " bytes"));
    }
    bufferOutput->writeString(written);
}

// Only the value is checked, as the name is fixed; the body already written stays and goes out
// with the 301.
void BaseWebServerClient::setRedirect(const String& url) {
    requireHeaderValue(String("Location"), url);
    responseCode = {301, String("Moved Permanently")};
    responseHeaders->set(String("Location"), rt::Dynamic(url));
}

// Closes the page's body, then drops every header it set. setError(404, "Not Found", null) leaves
// "Error: 404\r\nStatus: Not Found\r\n"; a message is appended with no line end. writeData skips
// writeString's maxBufferedBytes check.
void BaseWebServerClient::setError(int code, const String& text, const String& message) {
    if (bufferOutput) bufferOutput->close();
    responseCode = {code, text};
    responseHeaders = createResponseHeaders();
    responseHeaders->set(String("Content-Type"), rt::Dynamic("text/plain"));
    bufferOutput = rt::make<ResponseBody>();
    std::string body = "Error: " + std::to_string(code) + "\r\nStatus: " + textOrNull(rt::Dynamic(text)) + "\r\n";
    if (!message.isNull()) body += "Message: " + message.str();
    bufferOutput->writeData(body.data(), body.size());
}

// Headers follow the map's iteration order; the blank line ends the head. A missing header map
// still gives a valid status line and blank line.
std::string BaseWebServerClient::head() const {
    std::string h =
        "HTTP/1.1 " + std::to_string(responseCode.code) + " " + textOrNull(rt::Dynamic(responseCode.text)) + "\r\n";
    if (responseHeaders)
        for (const auto& [name, value] : responseHeaders->raw()) h += name.str() + ": " + textOrNull(value) + "\r\n";
    h += "\r\n";
    return h;
}

// Sends only the head, with no frameBody call; started_ is set before the write, so
// responseStarted is true even if the write throws.
void BaseWebServerClient::sendHeaders() {
    std::string h = head();
    started_ = true;
    output->writeData(h.data(), h.size());
}

// No frameBody call here: the headers already set must frame the body the caller sends.
void BaseWebServerClient::sendHead(const uint8_t* bodyStart, size_t length) { send(head(), bodyStart, length); }

// With a ConnectionOutput the descriptor goes into a queued Piece, which closes it once sent or
// dropped; otherwise it is closed here before the throw, as the connection owns it either way.
void BaseWebServerClient::sendHeadAndFile(int fd, size_t offset, size_t length) {
    started_ = true;
    const std::string h = head();
    if (auto* queue = dynamic_cast<ConnectionOutput*>(output.get())) {
        queue->writeFile(fd, offset, length, h);
        return;
    }
    ::close(fd);
    rt::throwError(String("The connection cannot send files"));
}

// started_ is set before any write, so a write that throws still counts as a started response.
void BaseWebServerClient::send(std::string_view headText, const uint8_t* body, size_t length) {
    started_ = true;
    const std::string_view bodyText(reinterpret_cast<const char*>(body), length);
    if (auto* queue = dynamic_cast<ConnectionOutput*>(output.get())) {
        queue->writeParts(headText, bodyText);  // one write, copied only if the peer has no room
        return;
    }
    // Small responses go out in one write.
    if (length <= 16384) {
        std::string all(headText);
        all.append(reinterpret_cast<const char*>(body), length);
        output->writeData(all.data(), all.size());
        return;
    }
    output->writeData(headText.data(), headText.size());
    output->writeData(body, length);
}

// Names are gathered first and removed after the loop, so the map is not changed while raw() is
// being iterated. Exactly "Content-Length" is kept and overwritten below; other spellings go. For
// example a page's "content-length: 5" and "Transfer-Encoding: chunked" with a 12-byte body are
// both dropped and traced, and "Content-Length: 12" is set.
void BaseWebServerClient::frameBody(size_t length) {
    std::vector<String> dropped;
    for (const auto& [name, value] : responseHeaders->raw()) {
        std::string lower(name.view());
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "transfer-encoding" || (lower == "content-length" && name != "Content-Length"))
            dropped.push_back(name);
    }
    for (const String& name : dropped) {
        responseHeaders->remove(name);
        rt::trace(rt::Dynamic(String("Response header " + name.str() + " dropped: the server frames the body")));
    }
    responseHeaders->set(String("Content-Length"), rt::Dynamic(String(std::to_string(length))));
}

// Builds an empty body and default headers when processRequest never ran. head() is taken after
// frameBody so it carries the length; takePieces moves the body out before close, and a
// ConnectionOutput gets the pieces without a copy.
void BaseWebServerClient::finalize() {
    if (!bufferOutput) bufferOutput = rt::make<ResponseBody>();
    if (!responseHeaders) responseHeaders = createResponseHeaders();
    frameBody(bufferOutput->length());
    std::vector<std::string> body = bufferOutput->takePieces();
    bufferOutput->close();
    started_ = true;
    if (auto* queue = dynamic_cast<ConnectionOutput*>(output.get())) {
        queue->writePieces(head(), std::move(body));  // handed over, not copied
        return;
    }
    const std::string headText = head();
    output->writeData(headText.data(), headText.size());
    for (const std::string& piece : body) output->writeData(piece.data(), piece.size());
}

// The buffered body is ignored: text alone is the body, and a null text sends the 4 bytes "null".
void BaseWebServerClient::sendData(const String& text) {
    if (!responseHeaders) responseHeaders = createResponseHeaders();
    std::string_view bytes = text.isNull() ? std::string_view("null") : text.view();
    frameBody(bytes.size());
    send(head(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

RT_REGISTER(BaseWebServerClient, "BaseWebServerClient", [](rt::ClassBuilder<BaseWebServerClient>& b) {
    b.constructor<rt::Ref<rt::Socket>>()
        .field<&BaseWebServerClient::mime>("mime")
        .field<&BaseWebServerClient::socket>("socket")
        .field<&BaseWebServerClient::output>("output")
        .field<&BaseWebServerClient::bufferOutput>("bufferOutput")
        .field<&BaseWebServerClient::responseHeaders>("responseHeaders")
        .field<&BaseWebServerClient::request>("request")
        .method<&BaseWebServerClient::readRequest>("readRequest(buf, pos, len)")
        .method<&BaseWebServerClient::processRequest>("processRequest(request, root)")
        .method<&BaseWebServerClient::createResponseHeaders>("createResponseHeaders")
        .method<&BaseWebServerClient::getFileContentType>("getFileContentType(path)")
        .method<&BaseWebServerClient::setHeader>("setHeader")
        .method<&BaseWebServerClient::writeString>("writeString(text)")
        .method<&BaseWebServerClient::setRedirect>("setRedirect(url)")
        .method<&BaseWebServerClient::setError>("setError(code, text, message)")
        .method<&BaseWebServerClient::getRequest>("getRequest")
        .method<&BaseWebServerClient::finalize>("finalize")
        .method<&BaseWebServerClient::sendHeaders>("sendHeaders")
        .method<&BaseWebServerClient::sendData>("sendData");
});

}  // namespace kestrin::net
