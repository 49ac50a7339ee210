// The HTTP client against servers that lie, never stop, trickle or go silent: every exchange
// ends, in bounded time and memory, with one clear report.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "kit/events/IOErrorEvent.hpp"
#include "net/Http.hpp"
#include "net/URLLoader.hpp"
#include "runtime/codec/Compress.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/net/Certificate.hpp"
#include "runtime/net/SslSocket.hpp"
#include "support/HostilePeer.hpp"
#include "support/NetTestSupport.hpp"
#include "support/WaitUntil.hpp"

using namespace kestrin::net;
using nettest::HostilePeer;
using rt::Dynamic;
using rt::Ref;
using rt::String;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// What fetch saw of one exchange: each onError text in order, whether onData ran and how long its
// text was, and the wall-clock seconds the request took.
struct Outcome {
    std::vector<std::string> errors;
    bool gotData = false;
    size_t dataSize = 0;
    double seconds = 0;
};

// Installs onError and onData, then times one GET through request(false). The handlers share the
// Outcome through a shared_ptr, so the copy returned afterwards holds every call they received.
Outcome fetch(const Ref<Http>& http) {
    auto out = std::make_shared<Outcome>();
    http->onError = Dynamic(rt::makeFunction(1, [out](rt::Args a) {
        out->errors.push_back(rt::toString(a[0]).str());
        return Dynamic();
    }));
    http->onData = Dynamic(rt::makeFunction(1, [out](rt::Args a) {
        out->gotData = true;
        out->dataSize = rt::toString(a[0]).view().size();
        return Dynamic();
    }));
    const auto start = Clock::now();
    http->request(Dynamic(false));
    out->seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return *out;
}

// An output that counts what it is given and keeps nothing.
class CountingOutput : public rt::Output {
public:
    // Only the length is added up, so an endless body can be received without memory growing with
    // it.
    void writeData(const void*, size_t length) override { count += length; }
    size_t count = 0;
};

// The status line used by most scripted answers. kChunked adds the chunked head and its closing
// empty line.
const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

}  // namespace

TEST(HostileServers, HeadsAndBodiesThatLieOrNeverEnd) {
    struct Case {
        const char* what;
        HostilePeer::Answer answer;
        std::string error;  // empty: the body arrives
        size_t bytes = 0;  // with no error, the body's size when given
    };
    // The text the client must report once a body passes maxResponseBytes. Each case below sets
    // that bound to 1 << 20 = 1048576.
    const std::string tooLarge = "Response body too large (more than 1048576 bytes)";
    // 16 MB of zeros in 16 KB: handed over as it came, never inflated past the bound.
    const auto zeros = rt::make<rt::Bytes>(size_t(16) << 20);
    const std::string bomb(rt::Compress::run(zeros, 9)->view());
    // Each case pairs a scripted server with the single error the client must report, empty when
    // the body must arrive. A terabyte Content-Length fits in 64 bits and hits the size bound.
    // 10^20 is above the 64-bit range of about 1.8 × 10^19, so it is an invalid Content-Length.
    // The 18 hex digits of the overflowing chunk are 72 bits.
    const Case cases[] = {
        {"head lines without end",
         [](rt::Socket& c, auto&) {
             c.write(String(kOk));
             // A status line and then header lines forever. The head never reaches its empty line,
             // so only a bound on the head's size can end it.
             HostilePeer::endlessly(c, "X-A: aaaa\r\n");
         },
         "Response head too large"},
        {"one header line of 100 MB",
         [](rt::Socket& c, auto&) {
             c.write(String(kOk + "X: "));
             // 1600 writes of 65536 bytes come to 104857600 bytes, or 100 MiB, all inside one
             // header value with no line end.
             for (int i = 0; i < 1600; ++i) c.write(String(std::string(65536, 'a')));
         },
         "Response head too large"},
        {"thousands of headers",
         [](rt::Socket& c, auto&) {
             std::string head = kOk;
             // 3000 lines of 7 to 10 bytes each come to 28890 bytes. The case expects the body
             // 'ok' to arrive, so this many headers alone is not refused.
             for (int i = 0; i < 3000; ++i) head += "H" + std::to_string(i) + ": v\r\n";
             c.write(String(head + "Content-Length: 2\r\n\r\nok"));
         },
         ""},
        {"a body without end",
         [](rt::Socket& c, auto&) {
             c.write(String(kOk + "\r\n"));
             // There is no Content-Length and no chunking, so the body runs until a close that
             // never comes, and the size bound must cut it.
             HostilePeer::endlessly(c, std::string(65536, 'z'));
         },
         tooLarge},
        {"chunks without end",
         [](rt::Socket& c, auto&) {
             c.write(String(kChunked));
             // Each chunk announces 8000 in hex and carries exactly 0x8000 = 32768 bytes. The
             // framing stays valid and only the total grows.
             HostilePeer::endlessly(c, "8000\r\n" + std::string(0x8000, 'z') + "\r\n");
         },
         tooLarge},
        {"a length of a terabyte",
         [](rt::Socket& c, auto&) {
             // The announced length parses, and the body is stopped at the bound instead of being
             // read toward a terabyte.
             c.write(String(kOk + "Content-Length: 1000000000000\r\n\r\n"));
             HostilePeer::endlessly(c, std::string(65536, 'z'));
         },
         tooLarge},
        {"a length of 10^20",
         [](rt::Socket& c, auto&) { c.write(String(kOk + "Content-Length: 100000000000000000000\r\n\r\nabc")); },
         "Invalid Content-Length"},
        {"more length than body, then close",
         [](rt::Socket& c, auto&) { c.write(String(kOk + "Content-Length: 10\r\n\r\nabc")); }, "Transfer aborted"},
        {"a chunk size that overflows",
         [](rt::Socket& c, auto&) { c.write(String(kChunked + "ffffffffffffffffff\r\nabc")); }, "Invalid chunk"},
        {"a negative chunk size", [](rt::Socket& c, auto&) { c.write(String(kChunked + "-5\r\nabc")); },
         "Invalid chunk"},
        {"a junk chunk size", [](rt::Socket& c, auto&) { c.write(String(kChunked + "5x\r\nabcde\r\n")); },
         "Invalid chunk"},
        {"a chunk extension without end",
         [](rt::Socket& c, auto&) {
             c.write(String(kChunked + "5;"));
             // A chunk extension after ';' that never reaches a line end must be reported as an
             // invalid chunk.
             HostilePeer::endlessly(c, "eeee");
         },
         "Invalid chunk"},
        {"trailers without end",
         [](rt::Socket& c, auto&) {
             c.write(String(kChunked + "3\r\nabc\r\n0\r\n"));
             // The zero chunk ends the body. The case expects 'abc' to be delivered with no error
             // even though trailer lines never stop.
             HostilePeer::endlessly(c, "T: tttt\r\n");
         },
         ""},
        {"a status line that is not HTTP", [](rt::Socket& c, auto&) { c.write(String("SSH-2.0-OpenSSH_9.6\r\n\r\n")); },
         "Response status error"},
        {"more body than its length",
         [](rt::Socket& c, auto&) {
             c.write(String(kOk + "Content-Length: 3\r\n\r\nabc"));
             // The expected size is 3: bytes past the announced length are not taken as body.
             HostilePeer::endlessly(c, std::string(65536, 'z'));
         },
         "", 3},
        {"a deflate bomb",
         [&bomb](rt::Socket& c, auto&) {
             c.write(String(kOk + "Content-Encoding: deflate\r\nContent-Length: " + std::to_string(bomb.size()) +
                            "\r\n\r\n" + bomb));
         },
         "", bomb.size()},
        {"an interim answer with a body of its own",
         [](rt::Socket& c, auto&) {
             // The Content-Length on the 100 answer is not read as a body. The next bytes are
             // taken as the real status line, and the expected size is the 2 of 'ok'.
             c.write(String(
                 "HTTP/1.1 100 Continue\r\nContent-Length: 4\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
         },
         "", 2},
        {"an interim answer, then the end",
         [](rt::Socket& c, auto&) { c.write(String("HTTP/1.1 100 Continue\r\n\r\n")); }, "Eof"},
        {"a switch of protocols nobody asked for",
         [](rt::Socket& c, auto&) {
             // A 101 answer is reported as an HTTP error carrying its code, and the bytes after
             // its head are never delivered as data.
             c.write(String("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n\x81\x05hello"));
         },
         "Http Error #101"},
        {"a reset in the body",
         [](rt::Socket& c, auto&) {
             // Announces 100000 bytes but sends 100 and pauses 50 ms, so the client is in the
             // middle of the body when the reset arrives.
             c.write(String(kOk + "Content-Length: 100000\r\n\r\n" + std::string(100, 'x')));
             std::this_thread::sleep_for(50ms);
             linger reset{1, 0};  // the close that follows resets the connection
             if (auto held = c.descriptor().use()) setsockopt(held.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
         },
         "Custom(Connection reset by peer)"},
    };
    for (const Case& k : cases) {
        HostilePeer peer(k.answer);
        auto http = rt::make<Http>(String(peer.url()));
        // Lowers the body bound to 1 MiB, so the endless cases reach it after a small part of
        // their stream.
        http->maxResponseBytes = 1 << 20;
        Outcome o = fetch(http);
        // A case with no error must produce data and no onError call. A case with an error must
        // report exactly that one text and never call onData.
        if (k.error.empty()) {
            EXPECT_TRUE(o.errors.empty() && o.gotData) << k.what << ": " << (o.errors.empty() ? "" : o.errors[0]);
            if (k.bytes) {
                EXPECT_EQ(o.dataSize, k.bytes) << k.what;
            }
        } else {
            EXPECT_EQ(o.errors, std::vector<std::string>{k.error}) << k.what;
            EXPECT_FALSE(o.gotData) << k.what;
        }
        // Every case must end within 3 seconds, including those whose server never stops.
        EXPECT_LT(o.seconds, 3) << k.what;
    }
}

TEST(HostileServers, SilentAndTricklingServersAreCutOff) {
    struct Case {
        const char* what;
        HostilePeer::Answer answer;
        // Timeouts are in seconds. Going by the expected texts, cnxTimeout bounds each read
        // ('Blocked'), headTimeout the whole head, and transferTimeout the whole exchange.
        double cnxTimeout, headTimeout, transferTimeout;
        std::string error;
    };
    const std::string head = kOk + "Content-Length: 100\r\n\r\n";
    // With cnxTimeout 0 the silent server is cut by transferTimeout instead. Endless 100 answers
    // never give a final head, so headTimeout ends them. Values of 30 and 3600 are limits these
    // cases never reach.
    const Case cases[] = {
        {"silent, per-read limit", [](rt::Socket& c, auto&) { HostilePeer::untilClientLeaves(c); }, 0.2, 30, 3600,
         "Blocked"},
        {"silent, no per-read limit", [](rt::Socket& c, auto&) { HostilePeer::untilClientLeaves(c); }, 0, 30, 0.4,
         "Exchange took longer than 0.4 seconds"},
        {"a trickling head", [&](rt::Socket& c, auto&) { HostilePeer::trickle(c, head, 20ms); }, 10, 0.3, 3600,
         "Response head took longer than 0.3 seconds"},
        {"interim answers without end",
         [](rt::Socket& c, auto&) { HostilePeer::endlessly(c, "HTTP/1.1 100 Continue\r\n\r\n"); }, 10, 0.3, 3600,
         "Response head took longer than 0.3 seconds"},
        {"a trickling body",
         [&](rt::Socket& c, auto&) {
             c.write(String(head));
             HostilePeer::trickle(c, std::string(100, 'x'), 20ms);
         },
         10, 30, 0.4, "Exchange took longer than 0.4 seconds"},
    };
    for (const Case& k : cases) {
        HostilePeer peer(k.answer);
        auto http = rt::make<Http>(String(peer.url()));
        http->cnxTimeout = k.cnxTimeout;
        http->headTimeout = k.headTimeout;
        http->transferTimeout = k.transferTimeout;
        Outcome o = fetch(http);
        EXPECT_EQ(o.errors, std::vector<std::string>{k.error}) << k.what;
        // Each cut must land within 1.5 s, whichever timeout fired.
        EXPECT_LT(o.seconds, 1.5) << k.what;
    }

    // A server that never stops sending into an output without a bound is cut off in time too.
    HostilePeer endless([](rt::Socket& c, auto&) {
        c.write(String(kOk + "\r\n"));
        HostilePeer::endlessly(c, std::string(65536, 'z'));
    });
    auto http = rt::make<Http>(String(endless.url()));
    http->transferTimeout = 0.4;
    auto errors = std::make_shared<std::vector<std::string>>();
    http->onError = Dynamic(rt::makeFunction(1, [errors](rt::Args a) {
        errors->push_back(rt::toString(a[0]).str());
        return Dynamic();
    }));
    // The sink keeps only a count, so the timeout alone has to end this exchange.
    auto sink = rt::make<CountingOutput>();
    const auto start = Clock::now();
    http->customRequest(false, sink, Ref<rt::Socket>(), String());
    EXPECT_EQ(*errors, std::vector<std::string>{"Exchange took longer than 0.4 seconds"});
    // A positive count shows that data did flow before the cut, so the error did not come from a
    // connection that never started.
    EXPECT_GT(sink->count, 0u);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.5);
}

namespace {

// Event type names, in the order the loader dispatched them.
struct LoaderEvents {
    std::vector<std::string> seen;
};

std::shared_ptr<LoaderEvents> watch(const Ref<URLLoader>& loader) {
    auto events = std::make_shared<LoaderEvents>();
    // One listener per type, each pushing its own name. Any complete, ioError or httpStatus
    // dispatch therefore shows up in seen.
    for (const char* type : {"complete", "ioError", "httpStatus"})
        loader->addEventListener(String(type), Dynamic(rt::makeFunction(1, [events, type](rt::Args) {
                                     events->seen.push_back(type);
                                     return Dynamic();
                                 })));
    return events;
}

// Poll steps until no load is active (bounded); the seconds it took.
double pollWhileActive(double limit = 3) {
    const auto start = Clock::now();
    // nmePollData advances the active loads. The loop stops once none is active or after limit
    // seconds, whichever comes first.
    while (URLLoader::hasActive() && Clock::now() - start < std::chrono::duration<double>(limit)) {
        URLLoader::nmePollData();
        std::this_thread::sleep_for(1ms);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

TEST(HostileServers, ClosingALoaderEndsAWaitOnASilentServer) {
    HostilePeer peer([](rt::Socket& c, auto&) { HostilePeer::untilClientLeaves(c); });
    auto loader = rt::make<URLLoader>(rt::make<nme::URLRequest>(String(peer.url())));
    auto events = watch(loader);
    // Waits for the request to reach the server, so closeAll acts on a load that is blocked on a
    // read.
    testsupport::waitUntil([&] { return peer.connections == 1; }, 5s, "the loader's request at the silent server");
    URLLoader::closeAll();
    EXPECT_LT(pollWhileActive(), 1.0) << "the default read limit is 10 s; close must not wait for it";
    // A closed load dispatches nothing. If an event did come, the message prints the first one.
    EXPECT_TRUE(events->seen.empty()) << events->seen[0];
}

TEST(HostileServers, RedirectsThatLoopOrLeaveTheWeb) {
    {
        HostilePeer loop([](rt::Socket& c, auto&) {
            c.write(String("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n"));
        });
        auto loader = rt::make<URLLoader>(rt::make<nme::URLRequest>(String(loop.url())));
        auto events = watch(loader);
        pollWhileActive(5);
        EXPECT_EQ(events->seen, std::vector<std::string>{"ioError"});
        // Every request gets the same redirect, so the loader connects once plus kMaxRedirects
        // more times, then ends with a single ioError.
        EXPECT_EQ(loop.connections, URLLoader::kMaxRedirects + 1);
    }
    // Another scheme is not followed: nothing local is read, and the load ends with an error
    // that names the scheme.
    for (const char* location :
         {"file:///etc/hostname", "ftp://127.0.0.1/x", "data:text/plain,hi", "javascript:alert(1)"}) {
        HostilePeer peer([location](rt::Socket& c, auto&) {
            c.write(
                String(std::string("HTTP/1.1 302 Found\r\nLocation: ") + location + "\r\nContent-Length: 0\r\n\r\n"));
        });
        auto loader = rt::make<URLLoader>(rt::make<nme::URLRequest>(String(peer.url())));
        auto events = watch(loader);
        std::string text;
        loader->addEventListener(String("ioError"), Dynamic(rt::makeFunction(1, [&text](rt::Args a) {
                                     if (auto* e = a[0].as<nme::IOErrorEvent>()) text = e->text.str();
                                     return Dynamic();
                                 })));
        pollWhileActive();
        EXPECT_EQ(events->seen, std::vector<std::string>{"ioError"}) << location;
        const std::string_view l = location;
        // The expected text holds the scheme up to and including its colon, for example '(ftp:)'
        // for the ftp location.
        EXPECT_EQ(text, "Redirect to another scheme not followed (" + std::string(l.substr(0, l.find(':') + 1)) + ")");
        EXPECT_TRUE(loader->data.isNull()) << location;
        // One connection means the redirect was not followed at all.
        EXPECT_EQ(peer.connections, 1) << location;
    }
    // A lone CR or LF in a location is no address.
    for (const char* location : {"/a\rb", "/a\nb"}) {
        HostilePeer peer([location](rt::Socket& c, auto&) {
            c.write(
                String(std::string("HTTP/1.1 302 Found\r\nLocation: ") + location + "\r\nContent-Length: 0\r\n\r\n"));
        });
        auto loader = rt::make<URLLoader>(rt::make<nme::URLRequest>(String(peer.url())));
        auto events = watch(loader);
        pollWhileActive();
        EXPECT_EQ(events->seen, std::vector<std::string>{"ioError"}) << location;
        // The bad location ends the load after the first request, and no second connection is
        // made.
        EXPECT_EQ(peer.connections, 1) << location;
    }
    // Control bytes in a location never reach a request line as they are.
    HostilePeer target([](rt::Socket& c, const std::string& request) {
        // Echoes the request line it received as the body, with a matching Content-Length, so
        // loader->data shows exactly what was sent.
        const std::string line = request.substr(0, request.find("\r\n"));
        c.write(String(kOk + "Content-Length: " + std::to_string(line.size()) + "\r\n\r\n" + line));
    });
    HostilePeer first([&](rt::Socket& c, auto&) {
        c.write(String("HTTP/1.1 302 Found\r\nLocation: " + target.url("/a\tb\x01\x7f c") +
                       "\r\nContent-Length: 0\r\n\r\n"));
    });
    auto loader = rt::make<URLLoader>(rt::make<nme::URLRequest>(String(first.url())));
    watch(loader);
    pollWhileActive();
    // Tab, 0x01, 0x7F and space each arrive percent-encoded, as %09, %01, %7F and %20.
    EXPECT_EQ(loader->data, Dynamic("GET /a%09b%01%7F%20c HTTP/1.1"));
}

// A TLS server that says goodbye (close_notify) before the announced body is whole has cut the
// body short; the client says so instead of taking what came as the whole.
TEST(HostileServers, ACloseNotifyInsideTheBodyIsATruncation) {
    auto listener = nettest::tlsListener();
    std::thread server([&] {
        try {
            Ref<rt::Socket> c = listener->accept();
            c->setTimeout(5);
            // Reads the request head up to its empty line before answering.
            while (c->input->readLine().view() != "") {}
            // Announces 10 bytes, sends 3, then closes the TLS session.
            c->write(String(kOk + "Content-Length: 10\r\n\r\nabc"));
            c->close();
        } catch (...) {}
    });
    auto http =
        rt::make<Http>(String("https://localhost:" + std::to_string(listener->host()->get("port").asInt()) + "/"));
    auto errors = std::make_shared<std::vector<std::string>>();
    http->onError = Dynamic(rt::makeFunction(1, [errors](rt::Args a) {
        errors->push_back(rt::toString(a[0]).str());
        return Dynamic();
    }));
    auto sock = rt::make<rt::SslSocket>();
    sock->setCA(rt::Certificate::loadFile(String(nettest::TestPki::get().caPem)));
    auto body = rt::make<rt::BytesOutput>();
    http->customRequest(false, body, sock, String());
    // Joined before the checks, so the server has finished its answer and its close.
    server.join();
    EXPECT_EQ(*errors, std::vector<std::string>{"Transfer aborted"});
    // The 3 bytes that did arrive are still written to the output, even though the exchange is
    // reported as aborted.
    EXPECT_EQ(std::string(body->getBytes()->view()), "abc");
}
