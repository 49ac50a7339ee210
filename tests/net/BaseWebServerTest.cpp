/*
 * Runs a BaseWebServer on loopback with an EchoClient that writes back the requested url and form
 * fields, then checks the bytes that return. It covers pipelined and byte-by-byte requests, late
 * bodies, error, redirect and 3 MB answers, framing headers a page sets, refused requests, and the
 * client's header checks, content types and dates. readResponse keeps any bytes received past one
 * answer in `pending`, so the next call on the same connection starts from them. Large bodies and
 * raw framing are read through curl, and TracedTexts collects the server's traces while it lives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

#include "RunningServer.hpp"
#include "net/BaseWebServer.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"

using namespace kestrin::net;
using rt::Dynamic;
using rt::Ref;
using rt::String;
using namespace std::chrono_literals;

namespace {

// Answers every request with what it asked for; "/big" gets 3 MB, "/error" an error response,
// "/redirect" a redirect after some text.
class EchoClient : public BaseWebServerClient {
public:
    using BaseWebServerClient::BaseWebServerClient;
    // The base call comes first, then the body is written and finalize sends it. For "big", the 3
    // MB (3 << 20 = 3145728 bytes) go through sendData and the method returns before finalize.
    void processRequest(const Ref<HTTPRequest>& r, const String& root) override {
        BaseWebServerClient::processRequest(r, root);
        std::string url = r->url.str();
        if (url == "big") {
            sendData(String(std::string(3 << 20, 'b')));
            return;
        }
        // The trailing é is two bytes in UTF-8, so the body's byte count differs from its
        // character count, which the Content-Length check depends on.
        writeString(String("you asked for " + url + " \xc3\xa9"));
        for (const auto& [k, v] : r->posts->raw()) writeString(String(" " + k.str() + "=" + rt::toString(v).str()));
        // The expected error body holds only the code, status and message, so the text written
        // above does not reach the client.
        if (url == "error") setError(500, String("Lua exception"), String("boom"));
        // Unlike the error case, the redirect answer keeps the text written before it.
        if (url == "redirect") setRedirect(String("/elsewhere"));
        // A page's own framing headers, which the server's length must win over.
        if (url == "framed") {
            setHeader(String("content-length"), String("1"));
            setHeader(String("Transfer-Encoding"), String("chunked"));
            setHeader(String("Content-Length"), String("2"));
        }
        finalize();
    }
};

Ref<BaseWebServer> echoServer() {
    auto server = rt::make<BaseWebServer>(String("127.0.0.1"), 0);
    // Two server threads; clientConnected wraps each accepted socket in a new EchoClient.
    server->nthreads = 2;
    server->clientConnected = [](const Ref<rt::Socket>& s) { return Dynamic(rt::make<EchoClient>(s)); };
    return server;
}

// Reads one response: head, then Content-Length bytes of body.
struct Response {
    std::string head, body;
    std::string header(const std::string& name) const {
        // Requiring a preceding "\r\n" keeps the status line from matching as a header, and the
        // match is case-sensitive. A missing header gives "", on which std::stoul in readResponse
        // throws.
        size_t at = head.find("\r\n" + name + ": ");
        if (at == std::string::npos) return "";
        // Skips the name plus the leading CRLF and ": ", 4 extra characters; for "Date", the value
        // starts 8 past the match.
        at += name.size() + 4;
        return head.substr(at, head.find("\r\n", at) - at);
    }
};
Response readResponse(rt::Socket& s, std::string& pending) {
    uint8_t buf[65536];
    auto fill = [&] { pending.append(reinterpret_cast<char*>(buf), size_t(s.receive(buf, sizeof buf))); };
    while (pending.find("\r\n\r\n") == std::string::npos) fill();
    Response r;
    // end points past the blank line: for the 19-byte head "HTTP/1.1 200 OK\r\n\r\n", end is 19.
    size_t end = pending.find("\r\n\r\n") + 4;
    r.head = pending.substr(0, end);
    size_t length = std::stoul(r.header("Content-Length"));
    while (pending.size() < end + length) fill();
    r.body = pending.substr(end, length);
    // Bytes past this response stay in pending, which is how two answers read from one write are
    // split apart.
    pending.erase(0, end + length);
    return r;
}

// Keeps what is traced while it lives.
class TracedTexts {
public:
    // setTrace returns the previous function, which the destructor restores. The lock is there
    // because traces can come from server threads.
    TracedTexts()
        : previous_(rt::setTrace([this](const Dynamic& v, const rt::PosInfos*) {
              std::lock_guard<std::mutex> g(lock_);
              texts_.push_back(rt::toString(v).str());
          })) {}
    ~TracedTexts() { rt::setTrace(previous_); }
    long count(const std::string& text) {
        std::lock_guard<std::mutex> g(lock_);
        return std::count(texts_.begin(), texts_.end(), text);
    }

private:
    std::mutex lock_;
    std::vector<std::string> texts_;
    rt::TraceFunction previous_;
};

std::string run(const char* command) {
    std::string out;
    FILE* p = popen(command, "r");
    char buf[4096];
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) pclose(p);
    return out;
}

}  // namespace

TEST(BaseWebServer, AnswersAndFramesRequestsHoweverTheyArrive) {
    nettest::RunningServer server(echoServer());
    auto c = server.connect();
    std::string pending;

    // Two requests in one write, then one sent byte by byte, on the same connection.
    c->write(String("GET /one HTTP/1.1\r\nHost: x\r\n\r\nGET /two?a=1 HTTP/1.1\r\n\r\n"));
    Response one = readResponse(*c, pending), two = readResponse(*c, pending);
    // rfind from position 0 checks that the head starts with the status line.
    EXPECT_EQ(one.head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << one.head;
    EXPECT_EQ(one.body, "you asked for one \xc3\xa9");
    // "you asked for one é" is 19 characters but 20 bytes, and the header must say 20.
    EXPECT_EQ(one.header("Content-Length"), std::to_string(one.body.size())) << "bytes, not characters";
    EXPECT_EQ(two.body, "you asked for two \xc3\xa9");
    // An HTTP date has 29 characters, such as "Sun, 06 Nov 1994 08:49:37 GMT", with " GMT" from
    // index 25.
    EXPECT_EQ(one.header("Date").size(), 29u);
    EXPECT_EQ(one.header("Date").substr(25), " GMT");
    for (char ch : std::string("GET /three HTTP/1.1\r\n\r\n")) {
        c->write(String(std::string(1, ch)));
        // The pause makes the bytes arrive apart, so the server has to assemble one request across
        // many reads.
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(readResponse(*c, pending).body, "you asked for three \xc3\xa9");

    // A form body that arrives after its header block.
    c->write(String("POST /form HTTP/1.1\r\nContent-Length: 7\r\n\r\n"));
    // The pause lets the head arrive on its own before the 7-byte body that its Content-Length
    // promises.
    std::this_thread::sleep_for(20ms);
    c->write(String("a=1&b=2"));
    EXPECT_EQ(readResponse(*c, pending).body, "you asked for form \xc3\xa9 a=1 b=2");
}

TEST(BaseWebServer, ErrorRedirectAndLargeBodies) {
    nettest::RunningServer server(echoServer());
    auto c = server.connect();
    std::string pending;
    c->write(String("GET /error HTTP/1.1\r\n\r\n"));
    Response e = readResponse(*c, pending);
    EXPECT_EQ(e.head.rfind("HTTP/1.1 500 Lua exception\r\n", 0), 0u) << e.head;
    EXPECT_EQ(e.header("Content-Type"), "text/plain");
    EXPECT_EQ(e.body, "Error: 500\r\nStatus: Lua exception\r\nMessage: boom");

    c->write(String("GET /redirect HTTP/1.1\r\n\r\n"));
    Response r = readResponse(*c, pending);
    EXPECT_EQ(r.head.rfind("HTTP/1.1 301 Moved Permanently\r\n", 0), 0u) << r.head;
    EXPECT_EQ(r.header("Location"), "/elsewhere");
    EXPECT_EQ(r.body, "you asked for redirect \xc3\xa9");

    std::string big = run(("curl -s http://127.0.0.1:" + std::to_string(server.port) + "/big").c_str());
    EXPECT_EQ(big.size(), size_t(3 << 20));
    EXPECT_EQ(big, std::string(3 << 20, 'b'));
}

// The body's length frames every answer: a page's Content-Length in another case and its
// Transfer-Encoding are dropped, with a trace each, and the client reads the body whole.
TEST(BaseWebServer, APagesFramingHeadersGiveWayToTheBodysLength) {
    TracedTexts traced;
    {
        nettest::RunningServer server(echoServer());
        // -i keeps the head in curl's output. 23 is the byte length of "you asked for framed é",
        // which has 22 characters.
        const std::string got = run(("curl -s -i http://127.0.0.1:" + std::to_string(server.port) + "/framed").c_str());
        EXPECT_NE(got.find("\r\nContent-Length: 23\r\n"), std::string::npos) << got;
        // The server's own header is spelled "Content-Length", so any lowercase copy would be the
        // page's.
        EXPECT_EQ(got.find("content-length"), std::string::npos) << got;
        EXPECT_EQ(got.find("Transfer-Encoding"), std::string::npos) << got;
        EXPECT_EQ(got.substr(got.size() - 23), "you asked for framed \xc3\xa9");
    }
    EXPECT_EQ(traced.count("Response header content-length dropped: the server frames the body"), 1);
    EXPECT_EQ(traced.count("Response header Transfer-Encoding dropped: the server frames the body"), 1);
}

// A POST says how long its body is, as HTTP/1.1 frames it: without Content-Length it has none,
// and a line after its head is the next request on the connection (here one that is refused).
TEST(BaseWebServer, APostWithoutContentLengthHasNoBody) {
    nettest::RunningServer server(echoServer());
    auto c = server.connect();
    std::string pending;
    // Without Content-Length, "a=1&b=2" after the head is read as the next request's line, which
    // is not valid HTTP and is answered 400.
    c->write(String("POST /form HTTP/1.1\r\nHost: x\r\n\r\na=1&b=2\r\n\r\n"));
    EXPECT_EQ(readResponse(*c, pending).body, "you asked for form \xc3\xa9") << "no form fields";
    Response refused = readResponse(*c, pending);
    EXPECT_EQ(refused.head.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << refused.head;

    auto split = server.connect();
    pending.clear();
    // The same head alone on a new connection must be answered without waiting for a body.
    split->write(String("POST /form HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(readResponse(*split, pending).body, "you asked for form \xc3\xa9");
}

TEST(BaseWebServer, RefusedRequestsAreAnsweredAndClosed) {
    TracedTexts traced;
    {
        nettest::RunningServer server(echoServer());
        // The head never ends, and the 'a' padding makes it exactly maxBufferSize bytes, filling
        // the buffer so the answer is 431.
        const std::string unfinished = "GET / HTTP/1.1\r\nX: ";  // a head that fills the whole buffer
        struct Case {
            std::string request;
            std::string status;
        };
        const Case cases[] = {
            {"BREW /pot HTTP/1.1\r\n\r\n", "400 Bad Request"},
            {unfinished + std::string(size_t(server.server->maxBufferSize) - unfinished.size(), 'a'),
             "431 Request Header Fields Too Large"},
        };
        for (const Case& k : cases) {
            auto c = server.connect();
            std::string pending;
            c->write(String(k.request));
            Response r = readResponse(*c, pending);
            EXPECT_EQ(r.head.rfind("HTTP/1.1 " + k.status + "\r\n", 0), 0u) << r.head;
            const std::string code = k.status.substr(0, 3), text = k.status.substr(4);
            EXPECT_EQ(r.body, "Error: " + code + "\r\nStatus: " + text + "\r\n");
            uint8_t byte;
            // receive throwing rt::Thrown shows the server closed the connection after its
            // refusal.
            EXPECT_THROW(c->receive(&byte, 1), rt::Thrown) << "the connection is closed";
        }
    }
    EXPECT_GE(traced.count("HTTPError 400"), 1);
}

TEST(BaseWebServerClient, HeadersContentTypesAndDates) {
    auto client = rt::make<BaseWebServerClient>(rt::make<rt::Socket>());
    client->processRequest(Ref<HTTPRequest>(), String());
    // Each of these throws: a name with CR/LF, a space, an empty name, or a colon, and likewise a
    // value or redirect target containing a line break.
    for (const char* bad : {"X-A\r\nB", "Bad Name", "", "Na:me"})
        EXPECT_THROW(client->setHeader(String(bad), String("v")), rt::Thrown) << bad;
    EXPECT_THROW(client->setHeader(String("X-Ok"), String("a\r\nSet-Cookie: x")), rt::Thrown);
    EXPECT_THROW(client->setRedirect(String("/a\nb")), rt::Thrown);
    client->setHeader(String("X-Ok"), String("fine"));
    client->setHeader(String("x-ok"), String("second"));
    // Two of the three are X-Ok and x-ok from the lines above; the third was already present
    // before them.
    EXPECT_EQ(client->responseHeaders->raw().size(), 3u) << "names differing in case are two headers";

    struct Case {
        const char* path;
        const char* type;
    };
    // Only an exact lowercase last extension matches, so "x.JPG" and "a.tar.gz" are unknown, and a
    // dot before a slash does not count. A backslash is not a separator, so "dir.d\\f.css" reads
    // as .css.
    const Case cases[] = {{"a/b.png", "image/png"},
                          {"x.JPG", "unknown/unknown"},
                          {"noext", "unknown/unknown"},
                          {"dot.", "unknown/unknown"},
                          {"a.tar.gz", "unknown/unknown"},
                          {"dir.d\\f.css", "text/css"},
                          {"dir.html/file", "unknown/unknown"},
                          {"page.html", "text/html"}};
    for (const Case& c : cases) EXPECT_EQ(client->getFileContentType(String(c.path)).str(), c.type) << c.path;
    // 784111777 is a Unix time in seconds, rendered in GMT.
    EXPECT_EQ(BaseWebServerClient::httpDate(784111777).str(), "Sun, 06 Nov 1994 08:49:37 GMT");
}
