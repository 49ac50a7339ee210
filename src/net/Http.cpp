/*
 * Runs one HTTP/1.1 client exchange for scripts. The stored headers, parameters, post data and
 * optional file upload become request text, sent over a plain or TLS socket, either directly or
 * through the static PROXY. The response head and body are then read into an output: request
 * collects the body in memory for onData and onBytesData, while customRequest writes into the
 * caller's output. Transfer failures go to onError through report, but an error thrown by a script
 * callback returns to the caller. cancel may run on another thread and reaches the socket through
 * socketLock_.
 */
#include "net/Http.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>

#include "net/ChunkDecoder.hpp"
#include "net/HeaderText.hpp"
#include "net/HttpResponseHead.hpp"
#include "net/HttpUrl.hpp"
#include "runtime/core/Blocking.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/MemberMarks.hpp"
#include "runtime/core/StaticValue.hpp"
#include "runtime/core/Std.hpp"
#include "runtime/io/BytesOutput.hpp"
#include "runtime/io/IoError.hpp"
#include "runtime/net/SslSocket.hpp"
#include "runtime/text/StringTools.hpp"

namespace kestrin::net {

using rt::Dynamic;
using rt::Ref;
using rt::String;

// Read through staticValue at each exchange; null means direct connections, otherwise it is a
// record with host and port fields.
Dynamic Http::PROXY;

namespace {

// Reads start at 64 KB and grow to 256 KB once one fills its buffer: a large body then costs a
// quarter of the reads and wake-ups, and a small answer never gets the large buffer.
constexpr size_t kFirstReadSize = 64 * 1024;
constexpr size_t kReadSize = 256 * 1024;
// Progress is told at every 1 KB of body, however much one read brings.
constexpr size_t kProgressStep = 1024;

// Anything but an object yields null, so an entry or record of the wrong shape reads as null
// instead of throwing.
Dynamic field(const Dynamic& record, const char* name) {
    return record.isObject() ? record.asObject()->getField(String(name), true) : Dynamic();
}

Ref<rt::Anon> entry(const char* key, const String& k, const String& value) {
    auto e = rt::make<rt::Anon>();
    e->set(String(key), Dynamic(k));
    e->set(String("value"), Dynamic(value));
    return e;
}

// Replaces `list` with the entries whose `key` differs from k, then puts the new one in front.
void setEntry(Ref<rt::List>& list, const char* key, const String& k, const String& value) {
    // A new list is built and assigned, so a list a script still holds keeps its old entries;
    // every entry with an equal key is dropped, not just the first.
    auto kept = rt::make<rt::List>();
    for (const Dynamic& e : list->items())
        if (!(field(e, key) == Dynamic(k))) kept->add(e);
    kept->push(Dynamic(entry(key, k, value)));
    list = kept;
}

// Null becomes the text "null", so a missing field is sent as that word.
std::string text(const Dynamic& v) { return v.isNull() ? "null" : rt::toString(v).str(); }

// A form field name or file name inside a quoted multipart header.
std::string quotedPart(const Dynamic& v) {
    // Example: the file name a"b becomes a%22b, so the quote cannot end the header's quoted string
    // early, and a line break cannot start a header line of its own.
    std::string out;
    for (char c : text(v)) {
        if (c == '"') out += "%22";
        else if (c == '\r') out += "%0D";
        else if (c == '\n') out += "%0A";
        else out += c;
    }
    return out;
}

// Only booleans and nonzero numbers count as true; a string or an object is false.
bool truthy(const Dynamic& v) { return v.isBool() ? v.asBool() : v.isNumber() && v.asFloat() != 0; }

Dynamic call(const Dynamic& fn, std::initializer_list<Dynamic> args) {
    // A missing callback is skipped and yields null.
    if (fn.isNull()) return Dynamic();
    return rt::callFunction(fn, rt::Args(args.begin(), args.size()));
}

// One read; past the socket's deadline it fails as a time-out even when bytes are waiting, so
// a server that never stops sending is cut off as one that trickles.
int receiveInTime(rt::Socket& s, uint8_t* buffer, int length) {
    if (s.deadlinePassed()) rt::io::throwBlocked();
    return s.receive(buffer, length);
}

// Appends what one read brings to `into`; the end of the connection throws Eof.
void readSome(rt::Socket& s, std::string& into) {
    // While the head is searched for, reads are 16 KB at most; the body reads use the larger
    // buffer of BodyReader.
    uint8_t buf[16 * 1024];
    int n = receiveInTime(s, buf, int(sizeof buf));
    into.append(reinterpret_cast<const char*>(buf), size_t(n));
}

[[noreturn]] void fail(const char* message) { rt::throwError(String(message)); }

std::string tooLarge(int64_t most) { return "Response body too large (more than " + std::to_string(most) + " bytes)"; }

// Reads until `into` holds a whole response head and returns its length. The search resumes where
// the last one stopped, so a head that trickles in costs no more than one that comes at once.
size_t readHead(std::string& into, const std::function<void()>& readMore) {
    // Example: with 100 bytes held and no end found, scanned becomes 97, so a CR LF CR LF split
    // across two reads is still found on the next search.
    for (size_t scanned = 0;;) {
        const size_t end = HttpResponseHead::endOf(into, scanned);
        // The check runs before each further read, on the head's length once found and otherwise
        // on everything held, so reading stops soon after the buffer passes kMaxHeadBytes.
        if ((end ? end : into.size()) > Http::kMaxHeadBytes) fail("Response head too large");
        if (end) return end;
        scanned = into.size() < 3 ? 0 : into.size() - 3;
        readMore();
    }
}

}  // namespace

// Carries the state of one request and response through the reading steps; it lives on the stack
// of customRequest or readHttpResponse and is discarded when they return.
struct Http::Exchange {
    using Clock = std::chrono::steady_clock;

    bool post = false;
    String verb;
    Ref<rt::Socket> sock;
    Ref<rt::Output> output;
    std::string pending;  // bytes read past the head
    int64_t keepAtMost = -1;  // body bytes the output may take (-1: no bound)
    // transferEnd bounds the whole exchange from its start; headEnd is set when the head's first
    // bytes arrive and reset once the head has been read.
    std::optional<Clock::time_point> transferEnd, headEnd;
    std::exception_ptr callbackFailure;  // what a callback threw: the caller's, not the transfer's

    // A callback's error goes on to whoever made the request, past the transfer's onError.
    template <class F>
    auto callingBack(F&& step) {
        try {
            return step();
        } catch (...) {
            // The failure is stored before it travels on, so customRequest can tell it apart from
            // a transfer failure and rethrow it instead of reporting it.
            callbackFailure = std::current_exception();
            throw;
        }
    }
    Dynamic callBack(const Dynamic& fn, std::initializer_list<Dynamic> args) {
        return callingBack([&] { return call(fn, args); });
    }

    static std::optional<Clock::time_point> after(double seconds) {
        // Zero, negative or NaN seconds mean no deadline; the cap at 1e9 seconds keeps the
        // conversion into the clock's duration from overflowing.
        if (!(seconds > 0)) return std::nullopt;
        return Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::min(seconds, 1e9)));
    }
    // The socket's waits end at the nearer of the two deadlines.
    void applyDeadline() const {
        // Example: a transferEnd 30 s ahead and a headEnd 5 s ahead give 5 s; once headEnd is
        // reset after the head, the 30 s deadline applies alone.
        auto nearest = transferEnd;
        if (headEnd && (!nearest || *headEnd < *nearest)) nearest = headEnd;
        sock->setDeadline(nearest);
    }
};

Http::Http(String url, String method) : method(std::move(method)), url(std::move(url)) {}

Ref<Http> Http::setHeader(const String& header, const String& value) {
    // Both parts are checked before the list changes, so a refused header leaves it as it was;
    // setHeader drops every entry of an equal name, while addHeader keeps them.
    requireHeaderName(header);
    requireHeaderValue(header, value);
    setEntry(headers, "header", header, value);
    return Ref<Http>(this);
}
Ref<Http> Http::addHeader(const String& header, const String& value) {
    requireHeaderName(header);
    requireHeaderValue(header, value);
    headers->push(Dynamic(entry("header", header, value)));
    return Ref<Http>(this);
}
Ref<Http> Http::setParameter(const String& param, const String& value) {
    // Parameters are not checked here: requestBody url-encodes them into form text, or quotes
    // their names in multipart parts.
    setEntry(params, "param", param, value);
    return Ref<Http>(this);
}
Ref<Http> Http::addParameter(const String& param, const String& value) {
    params->push(Dynamic(entry("param", param, value)));
    return Ref<Http>(this);
}
Ref<Http> Http::setPostData(const String& data) {
    postData = data;
    return Ref<Http>(this);
}

void Http::fileTransfer(const String& param, const String& filename, const Ref<rt::Input>& io, int size,
                        const String& mimeType) {
    // Only records the upload; the stream is read during the exchange by sendUpload, which counts
    // the record's size down, and the record's presence makes the request a multipart POST.
    auto f = rt::make<rt::Anon>();
    f->set(String("param"), Dynamic(param));
    f->set(String("filename"), Dynamic(filename));
    f->set(String("io"), Dynamic(io));
    f->set(String("size"), Dynamic(size));
    f->set(String("mimeType"), Dynamic(mimeType.isNull() ? String("application/octet-stream") : mimeType));
    file = Dynamic(f);
}

Ref<rt::Socket> Http::get_socket() {
    std::lock_guard<std::mutex> g(socketLock_);
    return socket_;
}

void Http::set_socket(const Dynamic& socket) {
    Ref<rt::Socket> given;
    if (!socket.isNull()) {
        // A script's socket is marked as not ours below, so cancel shuts it down rather than
        // abandoning its connection.
        given = socket.ref<rt::Socket>();
        if (!given) rt::throwError(String("Http.socket must be a Socket, not ") + rt::toString(socket));
    }
    std::lock_guard<std::mutex> g(socketLock_);
    socket_ = given;
    socketIsOurs_ = false;
}

void Http::cancel() {
    // The socket is taken under the lock and acted on outside it, so an exchange blocked in a read
    // on its own thread is cut off from here.
    Ref<rt::Socket> s;
    bool ours = false;
    {
        std::lock_guard<std::mutex> g(socketLock_);
        if (!exchangeRunning_) return;  // a finished exchange's descriptor is not ours any more
        s = socket_;
        ours = socketIsOurs_;
    }
    // A caller's socket may connect again after this exchange.
    if (s && ours) s->abandonConnection();
    else if (s) s->shutdown(true, true);
}

// abandoned_ stays set, so an exchange that starts later abandons its own socket at once as well.
void Http::abandon() {
    {
        std::lock_guard<std::mutex> g(socketLock_);
        abandoned_ = true;
    }
    cancel();
}

void Http::report(const String& message) {
    // On the first failure while request collects, the bytes read so far become responseData, and
    // failed_ makes request skip onData and onBytesData; onError is called every time, with or
    // without a collection.
    if (collecting_ && !failed_) {
        failed_ = true;
        responseData = String(collecting_->takeBytes()->view());  // nothing is collected after a failure
    }
    call(onError, {Dynamic(message)});
}

void Http::request(const Dynamic& post) {
    // collecting_ marks this output, so customRequest bounds it by maxResponseBytes and report can
    // save its partial bytes.
    collecting_ = rt::make<rt::BytesOutput>();
    failed_ = false;
    {
        std::lock_guard<std::mutex> g(socketLock_);
        // The last exchange's socket is dropped before the next starts, so the socket property
        // does not show it in the meantime.
        socket_ = Ref<rt::Socket>();
    }
    Ref<rt::BytesOutput> body = collecting_;
    try {
        customRequest(truthy(post), body, Ref<rt::Socket>(), String());
    } catch (...) {
        // collecting_ is cleared on every way out, including an error thrown by a callback.
        collecting_ = Ref<rt::BytesOutput>();
        throw;
    }
    collecting_ = Ref<rt::BytesOutput>();
    if (failed_) return;
    Ref<rt::Bytes> bytes = body->takeBytes();
    responseData = String(bytes->view());
    call(onData, {Dynamic(responseData)});
    call(onBytesData, {Dynamic(bytes)});
}

void Http::customRequest(bool post, const Ref<rt::Output>& output, const Ref<rt::Socket>& sock, const String& m) {
    if (!output) rt::throwError(String("Http.customRequest: an output is needed"));
    // An empty or missing method argument falls back to the method field; when that is null as
    // well, requestText picks GET or POST.
    const String verb = m.isNull() || m.empty() ? method : m;
    responseData = String();
    std::optional<HttpUrl> target = HttpUrl::parse(url);
    if (!target || (!verb.isNull() && hasLineBreakOrNul(verb.view()))) {
        report(String("Invalid URL"));
        return;
    }
    // A list given to `headers` whole passed no check on the way in.
    try {
        for (const Dynamic& h : headers->items()) {
            const Dynamic name = field(h, "header"), value = field(h, "value");
            const String nameText = name.isNull() ? String() : rt::toString(name);
            requireHeaderName(nameText);
            requireHeaderValue(nameText, value.isNull() ? String() : rt::toString(value));
        }
    } catch (const rt::Thrown&) {
        report(rt::describeCurrentException());
        return;
    }
    Exchange x;
    x.post = post;
    x.verb = verb;
    x.output = output;
    // A caller's socket is used as given; otherwise https targets get a TLS socket and the rest a
    // plain one.
    x.sock = sock ? sock : (target->secure ? Ref<rt::Socket>(rt::make<rt::SslSocket>()) : rt::make<rt::Socket>());
    bool abandoned = false;
    {
        std::lock_guard<std::mutex> g(socketLock_);
        socket_ = x.sock;
        socketIsOurs_ = !sock;
        // From here until the exchange ends, cancel may act on this socket.
        exchangeRunning_ = true;
        abandoned = abandoned_;
    }
    // A request that was abandoned before it started is cut off at once.
    if (abandoned) x.sock->abandonConnection();
    // The size bound holds only for the collection made by request; a caller's own output takes a
    // body of any length.
    x.keepAtMost = output && output == collecting_ && maxResponseBytes > 0 ? maxResponseBytes : -1;
    x.transferEnd = Exchange::after(transferTimeout);
    x.applyDeadline();
    try {
        exchange(x, *target);
        x.sock->setDeadline(std::nullopt);
    } catch (...) {
        String why = rt::describeCurrentException();
        // Both values are read before the deadline is cleared: a Blocked error past the deadline
        // is a time-out, reported as the head's when headEnd had passed and as the whole
        // exchange's otherwise.
        const bool cutShort = x.sock->deadlinePassed();
        const bool headLate = x.headEnd && Exchange::Clock::now() >= *x.headEnd;
        x.sock->setDeadline(std::nullopt);
        if (cutShort && rt::io::isError(rt::currentExceptionValue(), rt::io::ErrorKind::Blocked))
            why = headLate ? String("Response head took longer than " + text(Dynamic(headTimeout)) + " seconds")
                           : String("Exchange took longer than " + text(Dynamic(transferTimeout)) + " seconds");
        // A failing close is ignored, so the reason first found is the one reported.
        try {
            x.sock->close();
        } catch (...) {}
        {
            std::lock_guard<std::mutex> g(socketLock_);
            exchangeRunning_ = false;
        }
        // A callback's own error is rethrown before the stop check and before report, so onError
        // never hears of it.
        if (x.callbackFailure) std::rethrow_exception(x.callbackFailure);
        // A stop of the calling script's VM ends the request as it ends any other wait.
        rt::StopCheck().throwIfStopped();
        report(why);
        return;
    }
    std::lock_guard<std::mutex> g(socketLock_);
    exchangeRunning_ = false;
}

// What follows the head: multipart around an upload, else the form text of the parameters.
struct Http::RequestBody {
    bool multipart = false;
    bool hasForm = false;
    std::string boundary;
    std::string form;  // for multipart, everything before the file's bytes
};

Http::RequestBody Http::requestBody() const {
    // Without a file, the parameters become name=value text joined by '&'; with a file, each
    // parameter becomes a multipart part, and form ends with the file part's head, the file's
    // bytes going after it.
    RequestBody body;
    body.multipart = !file.isNull();
    if (!body.multipart) {
        for (const Dynamic& p : params->items()) {
            if (body.hasForm) body.form += "&";
            body.form += rt::StringTools::urlEncode(String(text(field(p, "param")))).str() + "=" +
                         rt::StringTools::urlEncode(String(text(field(p, "value")))).str();
            body.hasForm = true;
        }
        return body;
    }
    std::string& boundary = body.boundary;
    // Example: the results 5, 42, 7 and 913 give "5427913", seven characters, padded on the left
    // with 31 hyphens to 38; a longer result gets no hyphens.
    for (int i = 0; i < 4; ++i) boundary += std::to_string(rt::Std::random(1000));
    boundary.insert(0, 38 - std::min<size_t>(38, boundary.size()), '-');
    for (const Dynamic& p : params->items())
        body.form += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quotedPart(field(p, "param")) +
                     "\"\r\n\r\n" + text(field(p, "value")) + "\r\n";
    body.form += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quotedPart(field(file, "param")) +
                 "\"; filename=\"" + quotedPart(field(file, "filename")) +
                 "\"\r\nContent-Type: " + text(field(file, "mimeType")) + "\r\n\r\n";
    body.hasForm = true;
    return body;
}

// The request line, the head and, but for an upload's file, the body.
std::string Http::requestText(const Exchange& x, const HttpUrl& target, const RequestBody& body,
                              bool throughProxy) const {
    std::string req;
    // A given verb is sent as it is, and post only chooses between GET and POST when there is
    // none.
    req += !x.verb.isNull() ? x.verb.str() + " " : (x.post ? "POST " : "GET ");
    // Through a proxy, plain http requests carry the absolute address, with the port written only
    // when it is not 80.
    if (throughProxy)
        req += "http://" + target.host.str() + (target.port != 80 ? ":" + std::to_string(target.port) : "");
    std::string path = target.path.str();
    req += path;
    // A GET puts the form text into the query, joined with '&' when the path already has one.
    if (!x.post && body.hasForm) req += (path.find('?') != std::string::npos ? "&" : "?") + body.form;
    // The port goes with the host unless it is the scheme's own (RFC 9110, 7.2): a server that
    // rebuilds the address from Host, as an OAuth verifier does, must get the one we asked for.
    req += " HTTP/1.1\r\nHost: " + target.host.str();
    if (target.port != (target.secure ? 443 : 80)) req += ":" + std::to_string(target.port);
    req += "\r\n";
    // postData takes precedence over the form: its length is sent, its bytes follow the head, and
    // no Content-Type is added.
    if (!postData.isNull()) {
        req += "Content-Length: " + std::to_string(postData.view().size()) + "\r\n";
    } else if (x.post && body.hasForm) {
        bool callerType = false;
        for (const Dynamic& h : headers->items()) callerType |= field(h, "header") == Dynamic("Content-Type");
        if (body.multipart) req += "Content-Type: multipart/form-data; boundary=" + body.boundary + "\r\n";
        else if (!callerType) req += "Content-Type: application/x-www-form-urlencoded\r\n";
        const size_t fileSize = size_t(std::max(0, field(file, "size").asInt()));
        // The six bytes plus the boundary cover the closing "\r\n--" + boundary + "--" that
        // sendUpload writes after the file.
        const size_t length =
            body.multipart ? body.form.size() + fileSize + body.boundary.size() + 6 : body.form.size();
        req += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    // The request asks the server to close, so a response without a length or chunks ends with the
    // connection, which toEnd reads to.
    req += "Connection: close\r\n";
    for (const Dynamic& h : headers->items()) req += text(field(h, "header")) + ": " + text(field(h, "value")) + "\r\n";
    req += "\r\n";
    if (!postData.isNull()) req += postData.str();
    else if (x.post && body.hasForm) req += body.form;
    return req;
}

namespace {

// https through a proxy: CONNECT in the clear, then TLS over the tunnel the proxy opened.
void openTunnel(rt::SslSocket& secure, const Dynamic& proxy, const HttpUrl& target) {
    // The base Socket's connect, send and receive bypass TLS, which starts only with secureStream
    // after the proxy has agreed.
    secure.rt::Socket::connect(field(proxy, "host"), field(proxy, "port").asInt());
    const std::string authority = target.host.str() + ":" + std::to_string(target.port);
    const std::string ask = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
    // A send may take part of the text; the loop repeats until all of it has gone out.
    for (size_t sent = 0; sent < ask.size();)
        sent += size_t(
            secure.rt::Socket::send(reinterpret_cast<const uint8_t*>(ask.data()) + sent, int(ask.size() - sent)));
    std::string answer;
    readHead(answer, [&] {
        uint8_t one;  // byte by byte: what follows the answer belongs to TLS
        secure.rt::Socket::receive(&one, 1);
        answer += char(one);
    });
    HttpResponseHead reply = HttpResponseHead::parse(answer);
    // Any status outside 200 to 299 ends the exchange with this message before TLS begins.
    if (reply.status < 200 || reply.status >= 300)
        fail(("Proxy refused the tunnel: " + std::to_string(reply.status)).c_str());
    secure.secureStream(target.host);
}

void connectTo(rt::Socket& sock, const HttpUrl& target, const Dynamic& proxy) {
    // A plain http target through a proxy connects to the proxy, and the absolute address in the
    // request line does the rest; an https target needs a tunnel, and so an SslSocket.
    if (proxy.isNull()) return sock.connect(Dynamic(target.host), target.port);
    if (!target.secure) return sock.connect(field(proxy, "host"), field(proxy, "port").asInt());
    auto* secure = dynamic_cast<rt::SslSocket*>(&sock);
    if (!secure) fail("A secure address needs a TLS socket");
    openTunnel(*secure, proxy, target);
}

}  // namespace

// The file's bytes and the closing boundary; `size` counts down as they go, for the caller to watch.
void Http::sendUpload(rt::Socket& sock, const std::string& boundary) {
    // Reads at most 4096 bytes at a time and never more than size still allows, so the stream is
    // cut at size; an early end of input stops the copy, and the closing boundary is still
    // written.
    auto io = field(file, "io").as<rt::Input>();
    auto chunk = rt::make<rt::Bytes>(size_t(4096));
    auto* record = file.asObject();
    for (int size = field(file, "size").asInt(); size > 0 && io;) {
        int n;
        try {
            n = io->readBytes(*chunk, 0, std::min(size, 4096));
        } catch (const rt::Thrown& t) {
            if (rt::io::isEof(t.value())) break;
            throw;
        }
        sock.output->writeFullBytes(*chunk, 0, n);
        size -= n;
        record->setField(String("size"), Dynamic(size), true);
    }
    sock.write(String("\r\n--" + boundary + "--"));
}

void Http::exchange(Exchange& x, const HttpUrl& target) {
    // The body is built first because a file forces POST before requestText writes the verb and
    // the length headers.
    const RequestBody body = requestBody();
    if (body.multipart) x.post = true;
    const Dynamic proxy = rt::staticValue(PROXY);
    const std::string req = requestText(x, target, body, !proxy.isNull() && !target.secure);
    rt::Socket& sock = *x.sock;
    // The connection timeout is set before connecting; readResponse sets it again for the reads.
    sock.setTimeout(cnxTimeout);
    connectTo(sock, target, proxy);
    sock.write(String(req));
    if (body.multipart) sendUpload(sock, body.boundary);
    readResponse(x);
    sock.close();
}

HttpResponseHead Http::readResponseHead(Exchange& x) {
    rt::Socket& sock = *x.sock;
    for (;;) {
        const size_t end = readHead(x.pending, [&] {
            readSome(sock, x.pending);
            if (!x.headEnd && headTimeout > 0) {
                // A head comes at once when it comes: one that trickles is cut off.
                x.headEnd = Exchange::after(headTimeout);
                x.applyDeadline();
            }
        });
        HttpResponseHead head = HttpResponseHead::parse(std::string_view(x.pending).substr(0, end));
        // Bytes past each head stay in pending, for the next head or for the body.
        x.pending.erase(0, end);
        // Example: a 100 answer is dropped and the loop reads the next head, while 101 is returned
        // like any final status.
        if (head.status >= 200 || head.status < 100 || head.status == 101) return head;  // interim answers are skipped
    }
}

// One response body into the exchange's output, told to the progress callback a step at a time.
class Http::BodyReader {
public:
    // The first buffer is the content length when it is known, kept between 1 byte and 64 KB, so a
    // 300-byte answer gets a 300-byte buffer.
    BodyReader(Http& http, Exchange& x, const HttpResponseHead& head)
        : http_(http),
          x_(x),
          total_(head.contentLength ? Dynamic((long long)*head.contentLength) : Dynamic()),
          readBuffer_(head.contentLength ? size_t(std::clamp<int64_t>(*head.contentLength, 1, kFirstReadSize))
                                         : kFirstReadSize) {}

    void chunked() {
        // Each read is fed to the decoder in progress steps; decoded bytes go through write, which
        // keeps the size bound.
        for (bool more = true; more;) {
            nextPieceOrAbort(kReadSize);
            more = inSteps(piece_, [&](std::string_view step) {
                switch (http_.chunks_.feed(step, [&](const uint8_t* data, size_t n) { write(data, n); })) {
                    case ChunkDecoder::Result::More:
                        return true;
                    case ChunkDecoder::Result::End:
                        break;
                    case ChunkDecoder::Result::Invalid:
                        // report runs under the callback guard, so an onError that throws counts
                        // as the caller's error; either way reading stops.
                        x_.callingBack([&] { http_.report(String("Invalid chunk")); });
                        break;
                }
                return false;
            });
        }
    }

    void sized(int64_t length) {
        // Reads never ask for more than is still due, so bytes past the body are left unread; when
        // the progress callback stops, the loop ends with no error.
        for (int64_t due = length; due > 0;) {
            nextPieceOrAbort(size_t(std::min<int64_t>(due, int64_t(kReadSize))));
            if (!inSteps(piece_, writeStep())) break;
            due -= int64_t(piece_.size());
        }
    }

    // No length and no chunks: the body ends with the connection.
    void toEnd() {
        for (;;) {
            try {
                nextPiece(kReadSize);
            } catch (const rt::Thrown& t) {
                if (rt::io::isEof(t.value())) break;
                throw;
            }
            if (!inSteps(piece_, writeStep())) break;
        }
    }

private:
    using Take = std::function<bool(std::string_view)>;

    // False: the progress callback asked to stop.
    bool keepReading(size_t n) {
        // loaded_ counts bytes read, not bytes kept; an answer of null or false stops reading, and
        // anything else, even 0, goes on.
        loaded_ += (long long)n;
        if (http_.onResponseProgress.isNull()) return true;
        Dynamic goOn = x_.callBack(http_.onResponseProgress, {total_, Dynamic(loaded_)});
        return !(goOn.isNull() || (goOn.isBool() && !goOn.asBool()));
    }

    void write(const uint8_t* data, size_t n) {
        kept_ += int64_t(n);
        // The check comes before the write: with a bound of 1000 and 900 kept, a 200-byte write
        // fails and the output never takes it.
        if (x_.keepAtMost >= 0 && kept_ > x_.keepAtMost) fail(tooLarge(x_.keepAtMost).c_str());
        x_.output->writeData(data, n);
    }

    Take writeStep() {
        return [this](std::string_view step) {
            write(reinterpret_cast<const uint8_t*>(step.data()), step.size());
            return true;
        };
    }

    // A read's bytes, a progress step at a time: each step is told before `take` has it, and a
    // step the progress refuses is not taken. False: reading stops.
    bool inSteps(std::string_view bytes, const Take& take) {
        // Without a progress callback the whole read is one step.
        if (http_.onResponseProgress.isNull()) return keepReading(bytes.size()) && take(bytes);
        for (size_t at = 0; at < bytes.size(); at += kProgressStep) {
            const std::string_view step = bytes.substr(at, kProgressStep);
            if (!keepReading(step.size()) || !take(step)) return false;
        }
        return true;
    }

    // The next piece of body: what the head read brought along first, then reads.
    void nextPiece(size_t most) {
        if (!x_.pending.empty()) {
            // Bytes left over from the head come first, one buffer at most at a time, copied so
            // that piece_ always points into readBuffer_.
            size_t n = std::min({most, x_.pending.size(), readBuffer_.size()});
            std::memcpy(readBuffer_.data(), x_.pending.data(), n);
            x_.pending.erase(0, n);
            piece_ = std::string_view(reinterpret_cast<const char*>(readBuffer_.data()), n);
            return;
        }
        // The buffer grows to 256 KB only after a read filled it; piece_ is set after the read, so
        // no view is left in the old storage.
        if (readFilled_ && readBuffer_.size() < kReadSize) readBuffer_.resize(kReadSize);
        int n = receiveInTime(*x_.sock, readBuffer_.data(), int(std::min(most, readBuffer_.size())));
        readFilled_ = size_t(n) == readBuffer_.size();
        piece_ = std::string_view(reinterpret_cast<const char*>(readBuffer_.data()), size_t(n));
    }

    // Where the framing says more is due, the connection's end is an aborted transfer.
    void nextPieceOrAbort(size_t most) {
        try {
            nextPiece(most);
        } catch (const rt::Thrown& t) {
            if (rt::io::isEof(t.value())) fail("Transfer aborted");
            throw;
        }
    }

    Http& http_;
    Exchange& x_;
    const Dynamic total_;
    long long loaded_ = 0;
    int64_t kept_ = 0;
    std::vector<uint8_t> readBuffer_;
    bool readFilled_ = false;  // the last read filled the buffer: more is waiting
    std::string_view piece_;
};

void Http::readResponse(Exchange& x) {
    x.sock->setTimeout(cnxTimeout);
    const HttpResponseHead head = readResponseHead(x);
    // The head's deadline ends with the head, so the transfer deadline alone bounds the body.
    x.headEnd.reset();
    x.applyDeadline();
    responseHeaders = head.headers;
    // The decoder is reset, so state from an earlier chunked body or from readChunk does not carry
    // into this one.
    chunks_ = ChunkDecoder();
    x.callBack(onStatus, {Dynamic(head.status)});
    // A declared length over the bound fails before any byte of the body is read.
    if (x.keepAtMost >= 0 && head.contentLength && *head.contentLength > x.keepAtMost)
        fail(tooLarge(x.keepAtMost).c_str());
    BodyReader body(*this, x, head);
    if (head.chunked) {
        body.chunked();
    } else if (head.contentLength) {
        body.sized(*head.contentLength);
    } else {
        // With no framing, the sending side is shut (unless noShutdown) before the body is read
        // until the connection ends.
        if (!noShutdown) x.sock->shutdown(false, true);
        body.toEnd();
    }
    // An error status fails only after the body has gone to the output, so with request, report
    // saves the error page as responseData.
    if (head.status < 200 || head.status >= 400) fail(("Http Error #" + std::to_string(head.status)).c_str());
    // The output is closed only when the whole response was read with a success status.
    x.output->close();
}

void Http::readHttpResponse(const Ref<rt::Output>& output, const Ref<rt::Socket>& sock) {
    // x has no size bound and no transfer deadline, so only headTimeout applies, and an error
    // thrown by a callback reaches the caller like any other.
    if (!output || !sock) rt::throwError(String("Http.readHttpResponse: an output and a socket are needed"));
    Exchange x;
    x.sock = sock;
    x.output = output;
    try {
        readResponse(x);
    } catch (...) {
        // The deadline is cleared on both ways out, so the caller's socket keeps none from the
        // head timeout.
        sock->setDeadline(std::nullopt);
        throw;
    }
    sock->setDeadline(std::nullopt);
}

bool Http::readChunk(const Dynamic&, const Ref<rt::Output>& output, const Ref<rt::Bytes>& buf, int len) {
    if (!output || !buf) rt::throwError(String("Http.readChunk: an output and bytes are needed"));
    // Feeds len bytes of buf, kept within its length, to the same decoder the exchange uses; the
    // first argument is not used.
    const size_t n = size_t(std::clamp<int64_t>(len, 0, int64_t(buf->length())));
    const auto result = chunks_.feed(std::string_view(reinterpret_cast<const char*>(buf->data()), n),
                                     [&](const uint8_t* data, size_t length) { output->writeData(data, length); });
    if (result == ChunkDecoder::Result::More) return true;
    // At the end of the body the decoder is reset for the next one; invalid input is reported, and
    // both cases return false.
    if (result == ChunkDecoder::Result::End) chunks_ = ChunkDecoder();
    else report(String("Invalid chunk"));
    return false;
}

// This and the accessors below expose the decoder's chunk size and unfinished size line, so a
// script can read or restore them between readChunk calls.
Dynamic Http::get_chunk_size() const {
    const std::optional<int64_t> size = chunks_.chunkSize();
    return size ? Dynamic((long long)*size) : Dynamic();
}

void Http::set_chunk_size(const Dynamic& size) {
    chunks_.setChunkSize(size.isNull() ? std::nullopt : std::optional<int64_t>(size.asInt64()));
}

Ref<rt::Bytes> Http::get_chunk_buf() const {
    const std::string& line = chunks_.pendingLine();
    // An empty pending line reads as null.
    return line.empty() ? Ref<rt::Bytes>() : rt::make<rt::Bytes>(line.data(), line.size());
}

void Http::set_chunk_buf(const Ref<rt::Bytes>& bytes) {
    chunks_.setPendingLine(bytes ? std::string(bytes->view()) : std::string());
}

String Http::requestUrl(const String& url) {
    // Blocks until the exchange ends: onError rethrows the message, so a failure reaches the
    // caller, and on success the text given to onData is returned.
    auto http = rt::make<Http>(url);
    // The text is held in a shared_ptr because the function stores a copy of the lambda, and the
    // result must outlive that copy.
    auto kept = std::make_shared<String>();
    http->onData = Dynamic(rt::makeFunction(1, [kept](rt::Args a) {
        *kept = rt::toString(rt::arg(a, 0));
        return Dynamic();
    }));
    http->onError = Dynamic(rt::makeFunction(1, [](rt::Args a) -> Dynamic { rt::throwValue(rt::arg(a, 0)); }));
    http->request(Dynamic(false));
    return *kept;
}

namespace {

// The request's lists are never null: nil clears one, anything but a List is refused.
Ref<rt::List> requireList(const Dynamic& value, const char* name) {
    if (value.isNull()) return rt::make<rt::List>();
    if (auto* list = value.as<rt::List>()) return Ref<rt::List>(list);
    rt::throwError(String("Http.") + name + " must be a List, not " + rt::toString(value));
}

}  // namespace

// fileTransfert is a second name bound to the same method; cancel is marked for any thread because
// the exchange blocks the thread that runs it.
RT_REGISTER(Http, "Http", [](rt::ClassBuilder<Http>& b) {
    b.constructor<String, String>("url, method")
        .field<&Http::method>("method")
        .field<&Http::url>("url")
        .field<&Http::responseData>("responseData")
        .field<&Http::noShutdown>("noShutdown")
        .field<&Http::cnxTimeout>("cnxTimeout")
        .field<&Http::headTimeout>("headTimeout")
        .field<&Http::transferTimeout>("transferTimeout")
        .field<&Http::maxResponseBytes>("maxResponseBytes")
        .field<&Http::responseHeaders>("responseHeaders")
        .field<&Http::file>("file")
        .field<&Http::postData>("postData")
        .property(
            "headers", [](Http& h) { return Dynamic(h.headers); },
            [](Http& h, const Dynamic& v) { h.headers = requireList(v, "headers"); })
        .property(
            "params", [](Http& h) { return Dynamic(h.params); },
            [](Http& h, const Dynamic& v) { h.params = requireList(v, "params"); })
        .field<&Http::onData>("onData")
        .field<&Http::onBytesData>("onBytesData")
        .field<&Http::onError>("onError")
        .field<&Http::onStatus>("onStatus")
        .field<&Http::onResponseProgress>("onResponseProgress")
        .property<&Http::get_socket, &Http::set_socket>("socket")
        .property(
            "chunk_size", [](Http& h) { return h.get_chunk_size(); },
            [](Http& h, const Dynamic& v) { h.set_chunk_size(v); })
        .property<&Http::get_chunk_buf, &Http::set_chunk_buf>("chunk_buf")
        .staticVar<&Http::PROXY>("PROXY")
        .method<&Http::setHeader>("setHeader(header, value)")
        .method<&Http::addHeader>("addHeader(header, value)")
        .method<&Http::setParameter>("setParameter(param, value)")
        .method<&Http::addParameter>("addParameter(param, value)")
        .method<&Http::setPostData>("setPostData(data)")
        .method<&Http::fileTransfer>("fileTransfer(argname, filename, file, size, mimeType)",
                                     rt::defaults(String("application/octet-stream")))
        .method<&Http::fileTransfer>("fileTransfert(argname, filename, file, size, mimeType)",
                                     rt::defaults(String("application/octet-stream")))
        .method<&Http::request>("request(post)")
        .method<&Http::customRequest>("customRequest(post, output, socket, method)")
        .method<&Http::readHttpResponse>("readHttpResponse(output, sock)")
        .method<&Http::readChunk>("readChunk(pattern, output, buf, len)")
        .method<&Http::cancel>("cancel")
        .staticMethod<&Http::requestUrl>("requestUrl(url)");
    // The exchange blocks its thread: another one cuts it off.
    rt::markAnyThread(b.target(), {"cancel"});
});

}  // namespace kestrin::net
