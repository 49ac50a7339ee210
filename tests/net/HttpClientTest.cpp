/*
 * Drives the Http client against local scripted peers, a proxy record, a Python file server and
 * openssl s_server. It checks the exact request text the client writes and what it reports through
 * onError, onData, onStatus and onResponseProgress. Most tests go through fetch, which installs
 * the first three handlers, runs one request and returns what they collected. Cases cover request
 * building, Host ports and proxies, bodies framed by length, chunks or close, progress steps,
 * cancel from another thread, callback errors, and the chunk decoder and response reader called by
 * name.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "net/Http.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/io/BytesInput.hpp"
#include "runtime/io/BytesOutput.hpp"
#include "runtime/net/Certificate.hpp"
#include "runtime/net/SslSocket.hpp"
#include "support/NetTestSupport.hpp"
#include "support/ScriptedPeer.hpp"
#include "support/ThrownText.hpp"

using namespace kestrin::net;
using rt::Dynamic;
using rt::Ref;
using rt::String;
using namespace std::chrono_literals;

namespace {

// What one exchange reported.
struct Outcome {
    std::vector<std::string> errors;
    std::string data;
    std::vector<int> statuses;
    bool gotData = false;
};

// Runs one request, as a POST when post is true. data keeps only the last onData text, while every
// error and status is appended in order.
Outcome fetch(const Ref<Http>& http, bool post = false) {
    auto out = std::make_shared<Outcome>();
    http->onError = Dynamic(rt::makeFunction(1, [out](rt::Args a) {
        out->errors.push_back(rt::toString(a[0]).str());
        return Dynamic();
    }));
    http->onData = Dynamic(rt::makeFunction(1, [out](rt::Args a) {
        out->data = rt::toString(a[0]).str();
        out->gotData = true;
        return Dynamic();
    }));
    http->onStatus = Dynamic(rt::makeFunction(1, [out](rt::Args a) {
        out->statuses.push_back(a[0].asInt());
        return Dynamic();
    }));
    http->request(Dynamic(post));
    return *out;
}

}  // namespace

TEST(HttpClient, RequestTextHeadersAndParameters) {
    // peer.request captures the bytes the client sent, so the exact request text can be compared
    // below.
    nettest::ScriptedPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"});
    auto http = rt::make<Http>(String(peer.url("/p?x=1")));
    http->addHeader(String("A"), String("1"));
    http->addHeader(String("B"), String("2"));
    http->addParameter(String("q"), String("a b&c"));
    Outcome o = fetch(http);
    EXPECT_TRUE(o.errors.empty()) << o.errors[0];
    EXPECT_EQ(o.data, "hello");
    EXPECT_EQ(o.statuses, std::vector<int>{200});
    // Added parameters join the URL's own query after '&', with space encoded as %20 and '&' as
    // %26. The custom headers follow Host and Connection in the reverse of the order they were
    // added.
    EXPECT_EQ(peer.request, "GET /p?x=1&q=a%20b%26c HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.port) +
                                "\r\nConnection: close\r\nB: 2\r\nA: 1\r\n\r\n");
    EXPECT_EQ(http->responseHeaders->get(String("Content-Length")), Dynamic("5"));
}

// A body read into no output: refused before anything is sent, where it once wrote through a
// null output at the first byte of the body.
TEST(HttpClient, ARequestWithoutAnOutputIsRefused) {
    nettest::ScriptedPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"});
    auto http = rt::make<Http>(String(peer.url("/")));
    EXPECT_EQ(thrownText([&] { http->customRequest(false, Ref<rt::Output>(), Ref<rt::Socket>(), String()); }),
              "Http.customRequest: an output is needed");
}

TEST(HttpClient, FormPostAndRawBody) {
    {
        nettest::ScriptedPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
        auto http = rt::make<Http>(String(peer.url("/form")));
        http->addParameter(String("k"), String("v"));
        // With post true the parameters become an urlencoded body. 'k=v' is 3 bytes, matching the
        // Content-Length in the request.
        Outcome o = fetch(http, true);
        // onData still runs for an empty body, with empty text.
        EXPECT_TRUE(o.gotData && o.data.empty());
        EXPECT_EQ(peer.request, "POST /form HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.port) +
                                    "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                                    "3\r\nConnection: close\r\n\r\nk=v");
    }
    {
        nettest::ScriptedPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
        auto http = rt::make<Http>(String(peer.url("/raw")));
        // Raw post data with request(false): the method stays GET, but the 7-byte body and its
        // Content-Length are still sent.
        http->setPostData(String("{\"a\":1}"));
        fetch(http);
        EXPECT_EQ(peer.request, "GET /raw HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.port) +
                                    "\r\nContent-Length: 7\r\nConnection: close\r\n\r\n{\"a\":1}");
    }
}

TEST(HttpClient, MultipartAnnouncesWhatItSends) {
    nettest::ScriptedPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
    auto http = rt::make<Http>(String(peer.url("/up")));
    http->addParameter(String("note"), String("hi"));
    std::string payload(10000, 'z');
    auto io = rt::make<rt::BytesInput>(rt::make<rt::Bytes>(payload.data(), payload.size()));
    // A 10000-byte file part whose name holds a double quote, sent alongside a plain parameter.
    http->fileTransfer(String("f"), String("a\"b.txt"), io, int(payload.size()), String());
    Outcome o = fetch(http);
    EXPECT_TRUE(o.errors.empty());
    const std::string& r = peer.request;
    size_t bodyAt = r.find("\r\n\r\n") + 4;
    // The number after the 16-character 'Content-Length: ' label must equal the count of bytes
    // after the blank line that ends the head.
    EXPECT_EQ(std::stoul(r.substr(r.find("Content-Length: ") + 16)), r.size() - bodyAt);
    // Adding 9 skips 'boundary=', and the boundary runs to the end of that header line.
    size_t b = r.find("boundary=") + 9;
    std::string boundary = r.substr(b, r.find("\r\n", b) - b);
    EXPECT_EQ(boundary.size(), 38u);
    // The boundary is 38 characters: a run of hyphens, then its first digit right where the
    // hyphens end.
    EXPECT_EQ(boundary.find_first_not_of('-'), boundary.find_first_of("0123456789"));
    // The quote in the file name is sent as %22, so it cannot end the quoted filename early.
    EXPECT_NE(r.find("filename=\"a%22b.txt\""), std::string::npos);
    // The body ends with the closing delimiter: 4 bytes of CRLF and '--', the boundary, then 2
    // bytes of '--'. That is the boundary length plus 6.
    EXPECT_EQ(r.substr(r.size() - boundary.size() - 6), "\r\n--" + boundary + "--");
}

TEST(HttpClient, BodiesByLengthChunksAndClose) {
    {
        // An interim 100 answer comes first. Then comes a chunked body whose size line and CRLFs
        // are split across reads: '5\r', '\nhel', 'lo\r', then '\n3...'.
        nettest::ScriptedPeer peer(
            {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r", "<pause>",
             "\nhel", "lo\r", "<pause>", "\n3\r\nabc\r\n0\r\n\r\n"});
        Outcome o = fetch(rt::make<Http>(String(peer.url())));
        EXPECT_TRUE(o.errors.empty()) << o.errors[0];
        EXPECT_EQ(o.data, "helloabc");
        EXPECT_EQ(o.statuses, std::vector<int>{200}) << "the interim answer is skipped";
    }
    {
        // With no length and no chunking, the body is everything up to the peer's close, joined
        // across the pause.
        nettest::ScriptedPeer peer({"HTTP/1.1 200 OK\r\n\r\nuntil", "<pause>", " the end"});
        EXPECT_EQ(fetch(rt::make<Http>(String(peer.url()))).data, "until the end");
    }
    {
        nettest::ScriptedPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"});
        Outcome o = fetch(rt::make<Http>(String(peer.url())));
        // A close before the announced 100 bytes is an abort, and the 5 bytes that came are not
        // handed to onData.
        EXPECT_EQ(o.errors, std::vector<std::string>{"Transfer aborted"});
        EXPECT_FALSE(o.gotData);
    }
    {
        nettest::ScriptedPeer peer({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel"});
        // A chunk cut off before its 5 bytes are complete is an abort too.
        EXPECT_EQ(fetch(rt::make<Http>(String(peer.url()))).errors, std::vector<std::string>{"Transfer aborted"});
    }
    {
        nettest::ScriptedPeer peer({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7FFFFFFFF\r\n"});
        // The size has 9 hex digits and is above 2^32, and the case expects Invalid chunk.
        EXPECT_EQ(fetch(rt::make<Http>(String(peer.url()))).errors, std::vector<std::string>{"Invalid chunk"});
    }
}

TEST(HttpClient, ErrorsStatusAndProgress) {
    {
        nettest::ScriptedPeer peer({"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"});
        auto http = rt::make<Http>(String(peer.url()));
        Outcome o = fetch(http);
        // A 404 is reported through onError with its code, yet responseData still holds the body
        // 'nope'.
        EXPECT_EQ(o.errors, std::vector<std::string>{"Http Error #404"});
        EXPECT_EQ(http->responseData, String("nope"));
    }
    {
        nettest::ScriptedPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"});
        auto http = rt::make<Http>(String(peer.url()));
        // Refusing the first progress step keeps the body out. The exchange still ends with no
        // error, and onData runs with empty text.
        http->onResponseProgress = Dynamic(rt::makeFunction(2, [](rt::Args) { return Dynamic(false); }));
        Outcome o = fetch(http);
        EXPECT_TRUE(o.errors.empty());
        EXPECT_TRUE(o.gotData && o.data.empty());
    }
    {
        // 70000 bytes with no line end follow the status line, and the head is refused for its
        // size.
        nettest::ScriptedPeer peer({"HTTP/1.1 200 OK\r\n" + std::string(70000, 'h')});
        EXPECT_EQ(fetch(rt::make<Http>(String(peer.url()))).errors,
                  std::vector<std::string>{"Response head too large"});
    }
    // An empty string, a path with no host, and a URL carrying CR LF are each reported as Invalid
    // URL.
    for (const char* url : {"", "/nohost", "http://h/a\r\nX: 1"})
        EXPECT_EQ(fetch(rt::make<Http>(String(url))).errors, std::vector<std::string>{"Invalid URL"}) << url;
    // addHeader refuses such a header at once; a list given to `headers` whole is checked at the request.
    auto injected = rt::make<Http>(String("http://127.0.0.1:1/"));
    EXPECT_THROW(injected->addHeader(String("X"), String("a\r\nEvil: 1")), rt::Thrown);
    auto entry = rt::make<rt::Anon>();
    entry->set(String("header"), Dynamic(String("X")));
    entry->set(String("value"), Dynamic(String("a\r\nEvil: 1")));
    injected->headers = rt::make<rt::List>();
    injected->headers->push(Dynamic(entry));
    EXPECT_EQ(fetch(injected).errors,
              std::vector<std::string>{"Invalid header: the value of X holds a line break or NUL"});
    // Nothing in this test listens on the port from freePort, so exactly one error is expected,
    // starting with 'Failed to connect on '.
    auto refused = rt::make<Http>(String("http://127.0.0.1:" + std::to_string(nettest::freePort()) + "/"));
    Outcome r = fetch(refused);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].rfind("Failed to connect on ", 0), 0u) << r.errors[0];
    // requestUrl throws on an empty URL instead of reporting through a callback.
    EXPECT_THROW(Http::requestUrl(String("")), rt::Thrown);
}

// What a callback throws is the caller's error: it goes on out of the request, never to onError,
// which would hide it from a script that set none.
TEST(HttpClient, ACallbackErrorGoesToTheCaller) {
    // 'zz' is no hex size, so this answer sends the client to onError with an invalid chunk. That
    // is where the last case hooks the failing function.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n";
    const std::string plain = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    auto fails = Dynamic(rt::makeFunction(rt::Function::kVariadic,
                                          [](rt::Args) -> Dynamic { rt::throwError(String("callback failed")); }));
    const struct {
        const char* what;
        std::string answer;
        // A pointer to the Http member that gets the throwing function in each case.
        Dynamic Http::*callback;
    } cases[] = {
        {"onStatus", plain, &Http::onStatus},
        {"onResponseProgress", plain, &Http::onResponseProgress},
        {"onData", plain, &Http::onData},
        {"onError of an invalid chunk", chunked, &Http::onError},
    };
    for (const auto& c : cases) {
        nettest::ScriptedPeer peer({c.answer});
        auto http = rt::make<Http>(String(peer.url()));
        int reported = 0;
        // The other cases install a counting onError, so a reported count of 0 shows the thrown
        // error went past it.
        if (c.callback != &Http::onError)
            http->onError = Dynamic(rt::makeFunction(1, [&reported](rt::Args) {
                ++reported;
                return Dynamic();
            }));
        (*http).*c.callback = fails;
        EXPECT_EQ(thrownText([&] { http->request(Dynamic(false)); }), "callback failed") << c.what;
        EXPECT_EQ(reported, 0) << c.what;
    }
}

TEST(HttpClient, CancelFromAnotherThreadAndThroughAProxy) {
    {
        // Six pauses hold the answer back while the canceller fires at 60 ms.
        nettest::ScriptedPeer peer(
            {"<pause>", "<pause>", "<pause>", "<pause>", "<pause>", "<pause>", "HTTP/1.1 200 OK\r\n\r\n"});
        auto http = rt::make<Http>(String(peer.url()));
        std::thread canceller([http] {
            std::this_thread::sleep_for(60ms);  // into the peer's pauses
            http->cancel();
        });
        Outcome o = fetch(http);
        canceller.join();
        // Cancelling mid-wait is reported once, as end of input.
        EXPECT_EQ(o.errors, std::vector<std::string>{"Eof"});
        http->cancel();  // after the exchange: nothing to reach
    }
    {
        nettest::ScriptedPeer proxy({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nvp"});
        auto record = rt::make<rt::Anon>();
        record->set(String("host"), Dynamic("127.0.0.1"));
        record->set(String("port"), Dynamic(proxy.port));
        // PROXY is static, shared by every Http object, and is cleared right after the fetch so
        // later requests go direct.
        Http::PROXY = Dynamic(record);
        Outcome o = fetch(rt::make<Http>(String("http://origin.test:8080/x")));
        Http::PROXY = Dynamic();
        EXPECT_EQ(o.data, "vp");
        // Through a proxy the request line carries the full absolute URL, and the Host line names
        // the origin, not the proxy.
        EXPECT_EQ(proxy.request.substr(0, proxy.request.find("\r\n")), "GET http://origin.test:8080/x HTTP/1.1");
        EXPECT_NE(proxy.request.find("Host: origin.test:8080\r\n"), std::string::npos);
    }
}

// The Host line names the port unless it is the scheme's own, so a server that rebuilds the
// address from it (an OAuth verifier) gets the one that was asked for.
TEST(HttpClient, HostCarriesAPortThatIsNotTheSchemes) {
    // Port 80 is http's own and is dropped. 8080, given with no scheme, and 443, which is not
    // http's, are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"http://origin.test/x", "origin.test"},
        {"http://origin.test:80/x", "origin.test"},
        {"origin.test:8080/x", "origin.test:8080"},
        {"http://origin.test:443/x", "origin.test:443"},
    };
    for (const auto& [url, host] : cases) {
        nettest::ScriptedPeer proxy({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
        auto record = rt::make<rt::Anon>();
        record->set(String("host"), Dynamic("127.0.0.1"));
        record->set(String("port"), Dynamic(proxy.port));
        Http::PROXY = Dynamic(record);
        // The proxy receives the request, so its captured Host line can be checked whether or not
        // origin.test resolves.
        fetch(rt::make<Http>(String(url)));
        Http::PROXY = Dynamic();
        EXPECT_NE(proxy.request.find(std::string("\r\nHost: ") + host + "\r\n"), std::string::npos) << url << "\n"
                                                                                                    << proxy.request;
    }
}

// Progress is told at every 1 KB of body whatever the reads bring, and a step it refuses is
// neither kept nor passed on; the body then ends where the last step it let through ended.
TEST(HttpClient, ProgressComesAtEveryKilobyte) {
    // The cases are: 5000 bytes by length, the same with the third progress call refusing, a body
    // read to the close, and one chunk. In the chunked case progress counts the framing too: 6
    // bytes of '1388\r\n' (hex 1388 is 5000), the data, 2 of CRLF and 5 of '0\r\n\r\n' make 5013.
    const std::string body(5000, 'p');
    struct Case {
        const char* what;
        std::string response;
        int stopAt;  // the call that answers false (0: none)
        long long total;  // bytes of body the progress counts
    } cases[] = {
        {"by length", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + body, 0, 5000},
        {"stopped", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + body, 3, 5000},
        {"to the end", "HTTP/1.1 200 OK\r\n\r\n" + body, 0, 5000},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1388\r\n" + body + "\r\n0\r\n\r\n", 0, 5013},
    };
    for (const Case& c : cases) {
        nettest::ScriptedPeer peer({c.response});
        auto http = rt::make<Http>(String(peer.url()));
        auto calls = std::make_shared<std::vector<long long>>();
        // Copied, so the lambda captures a plain int rather than a member of the loop variable.
        const int stopAt = c.stopAt;
        http->onResponseProgress = Dynamic(rt::makeFunction(2, [calls, stopAt](rt::Args a) {
            calls->push_back(a[1].asInt64());
            // Returns false only on call number stopAt. Calls are counted from 1, so a stopAt of 0
            // never matches.
            return Dynamic(int(calls->size()) != stopAt);
        }));
        Outcome o = fetch(http);
        EXPECT_TRUE(o.errors.empty()) << c.what << ": " << o.errors[0];
        ASSERT_FALSE(calls->empty()) << c.what;
        for (size_t i = 0; i < calls->size(); ++i) {
            // Each call reports a running total, and its difference from the previous total must
            // be from 1 to 1024 bytes.
            const long long step = (*calls)[i] - (i ? (*calls)[i - 1] : 0);
            EXPECT_TRUE(step > 0 && step <= 1024) << c.what << ": step " << i << " of " << step;
        }
        if (c.stopAt) {
            EXPECT_EQ(calls->size(), size_t(c.stopAt)) << c.what;
            // The kept body equals the total of call stopAt - 1, at index stopAt - 2. For example,
            // if the calls report 1024, 2048 and 3072, the third is refused and 2048 bytes remain.
            EXPECT_EQ((long long)o.data.size(), (*calls)[size_t(c.stopAt) - 2])
                << c.what << ": the refused step is not kept";
        } else {
            EXPECT_EQ(calls->back(), c.total) << c.what;
            EXPECT_EQ(o.data, body) << c.what;
        }
    }
}

// The client's steps and state are reachable by name: a caller with its own connection reads a
// response with readHttpResponse and decodes chunks with readChunk, watching chunk_size and
// chunk_buf; socket takes a caller's socket for cancel to reach.
TEST(HttpClient, ItsStepsAndStateAreReachableByName) {
    auto http = rt::make<Http>(String("http://127.0.0.1/"));
    // Wrapping the object in a Dynamic lets callMethod, getField and setField reach its members by
    // name.
    const Dynamic self(http);
    auto out = rt::make<rt::BytesOutput>();
    auto feed = [&](const std::string& bytes) {
        // readChunk is passed a null first argument, then the output, the bytes and their length.
        const Dynamic args[] = {Dynamic(), Dynamic(out), Dynamic(rt::make<rt::Bytes>(bytes.data(), bytes.size())),
                                Dynamic(int(bytes.size()))};
        return rt::callMethod(self, String("readChunk"), rt::Args(args));
    };
    EXPECT_TRUE(rt::getField(self, String("chunk_size")).isNull());
    // A size line without its LF is held in chunk_buf, and true asks for more input.
    EXPECT_EQ(feed("5\r"), Dynamic(true));
    EXPECT_EQ(rt::toString(rt::getField(self, String("chunk_buf"))), "5\r");
    EXPECT_EQ(feed("\nhel"), Dynamic(true));
    // Size 5 is read and the 3 bytes 'hel' are written, leaving 5 - 3 = 2.
    EXPECT_EQ(rt::getField(self, String("chunk_size")).asInt(), 2);
    EXPECT_EQ(feed("lo\r"), Dynamic(true));
    EXPECT_EQ(rt::getField(self, String("chunk_size")).asInt(), -1) << "one byte after the data still due";
    // The zero chunk ends the body: readChunk returns false and chunk_size goes back to null.
    EXPECT_EQ(feed("\n0\r\n\r\n"), Dynamic(false));
    EXPECT_EQ(std::string(out->getBytes()->view()), "hello");
    EXPECT_TRUE(rt::getField(self, String("chunk_size")).isNull());
    // Setting chunk_size to 3 by hand places the decoder inside a 3-byte chunk, so 'abc' goes out
    // as data with no size line.
    rt::setField(self, String("chunk_size"), Dynamic(3));
    EXPECT_EQ(feed("abc\r\n"), Dynamic(true));
    EXPECT_EQ(std::string(out->getBytes()->view()), "helloabc");

    nettest::ScriptedPeer peer({"HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok"});
    // The test connects and writes the request itself. readHttpResponse then reads the status,
    // head and body from that socket.
    auto sock = rt::make<rt::Socket>();
    sock->connect(Dynamic("127.0.0.1"), peer.port);
    sock->write(String("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    auto body = rt::make<rt::BytesOutput>();
    const Dynamic args[] = {Dynamic(body), Dynamic(sock)};
    rt::callMethod(self, String("readHttpResponse"), rt::Args(args));
    EXPECT_EQ(std::string(body->getBytes()->view()), "ok");
    // readHttpResponse fills responseHeaders as a full request does.
    EXPECT_EQ(http->responseHeaders->get(String("Content-Length")), Dynamic("2"));

    rt::setField(self, String("socket"), Dynamic(sock));
    EXPECT_EQ(rt::getField(self, String("socket")).asObject(), sock.get());
    // A value that is not a socket is refused with a throw, and null clears the field.
    EXPECT_THROW(rt::setField(self, String("socket"), Dynamic(5)), rt::Thrown);
    rt::setField(self, String("socket"), Dynamic());
    EXPECT_TRUE(rt::getField(self, String("socket")).isNull());
}

// One line feed at the very end of an address is dropped; anywhere else it is refused.
TEST(HttpClient, AnAddressEndingInOneLineFeedLosesIt) {
    nettest::ScriptedPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
    Outcome o = fetch(rt::make<Http>(String(peer.url("/p?q=1\n"))));
    EXPECT_TRUE(o.errors.empty()) << o.errors[0];
    EXPECT_EQ(peer.request.substr(0, peer.request.find("\r\n")), "GET /p?q=1 HTTP/1.1");
    for (const char* url : {"http://h/a\n\n", "http://h/a\nb", "\n"})
        EXPECT_EQ(fetch(rt::make<Http>(String(url))).errors, std::vector<std::string>{"Invalid URL"}) << url;
}

TEST(HttpClient, RealPeers) {
    // Python's own HTTP server for a file.
    auto dir = std::filesystem::temp_directory_path() / ("kestrin-http-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string body(300000, 'q');
    std::ofstream(dir / "file.bin", std::ios::binary) << body;
    int port = nettest::freePort();
    // The server runs in the background, and 'echo $!' prints its process id for fscanf to read
    // back for the kill at the end.
    std::string command = "python3 -m http.server --bind 127.0.0.1 " + std::to_string(port) + " --directory " +
                          dir.string() + " >/dev/null 2>&1 & echo $!";
    FILE* p = popen(command.c_str(), "r");
    int pid = 0;
    // If no id was read, pid stays 0 and no kill is sent.
    if (p && fscanf(p, "%d", &pid) != 1) pid = 0;
    if (p) pclose(p);
    // Python can take seconds to start listening on a loaded machine.
    Outcome o;
    // Retries for up to 30 s until a fetch delivers data. o keeps the last try for the messages
    // below.
    for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
        o = fetch(rt::make<Http>(String("http://127.0.0.1:" + std::to_string(port) + "/file.bin")));
        if (o.gotData) break;
        std::this_thread::sleep_for(50ms);
    }
    if (pid > 0) ::kill(pid, SIGTERM);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(o.data.size(), body.size()) << "status " << (o.statuses.empty() ? 0 : o.statuses.back()) << ", "
                                          << (o.errors.empty() ? std::string("no error") : o.errors.back());
    EXPECT_EQ(o.data, body);

    // TLS against openssl s_server: only a certificate for the name asked for, from a trusted CA, connects.
    const auto& pki = nettest::TestPki::get();
    // A TLS socket that trusts only the test CA.
    auto trusting = [&] {
        auto s = rt::make<rt::SslSocket>();
        s->setCA(rt::Certificate::loadFile(String(pki.caPem)));
        return s;
    };
    // Runs one customRequest on the given socket into a throwaway BytesOutput and returns every
    // onError text.
    auto exchangeWith = [&](const std::string& url, const Ref<rt::Socket>& sock) {
        auto http = rt::make<Http>(String(url));
        auto errors = std::make_shared<std::vector<std::string>>();
        http->onError = Dynamic(rt::makeFunction(1, [errors](rt::Args a) {
            errors->push_back(rt::toString(a[0]).str());
            return Dynamic();
        }));
        http->customRequest(false, rt::make<rt::BytesOutput>(), sock, String());
        return *errors;
    };
    nettest::OpensslServer good(pki.serverPem, pki.serverKey, {}, "-www");
    ASSERT_TRUE(good.ready());
    const std::string goodUrl = "https://localhost:" + std::to_string(good.port()) + "/";
    // The right name and a trusted CA: the exchange ends with no error.
    EXPECT_TRUE(exchangeWith(goodUrl, trusting()).empty());
    EXPECT_FALSE(exchangeWith(goodUrl, rt::make<rt::SslSocket>()).empty()) << "the test CA is not a system root";
    nettest::OpensslServer other(pki.otherPem, pki.otherKey, {}, "-www");
    ASSERT_TRUE(other.ready());
    EXPECT_FALSE(exchangeWith("https://localhost:" + std::to_string(other.port()) + "/", trusting()).empty())
        << "a certificate for another name";
}
