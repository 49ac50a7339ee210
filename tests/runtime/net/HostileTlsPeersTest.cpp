// The TLS client against peers that are no TLS server, stop half way, show a certificate that
// must be refused, or break the records after the handshake: each fails in bounded time and
// says why.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "runtime/net/Certificate.hpp"
#include "runtime/net/SslSocket.hpp"
#include "support/HostilePeer.hpp"
#include "support/NetTestSupport.hpp"
#include "support/ThrownText.hpp"

using namespace rt;
using nettest::HostilePeer;
using nettest::TestPki;
using Clock = std::chrono::steady_clock;

namespace {

// The tests connect by address; the name checked against a certificate is set on its own, either
// by setHostname or by connecting to "localhost".
const Dynamic kLoopback(String("127.0.0.1"));

// What connecting to `port` as a client of "localhost" that trusts the test CA throws, and how
// long it took.
std::pair<std::string, double> connectTo(int port, double timeout, Dynamic verify = Dynamic()) {
    // A fresh socket for each call, so no state carries over between cases or between the two
    // connects in RefusedCertificatesSayWhy.
    auto s = make<SslSocket>();
    s->setTimeout(timeout);
    s->setCA(Certificate::loadFile(String(TestPki::get().caPem)));
    s->setHostname(String("localhost"));
    // The default, an empty Dynamic, leaves certificate checking on: the refused-certificate cases
    // fail with it, and only an explicit false lets them through.
    s->verifyCert = verify;
    const auto start = Clock::now();
    // thrownText yields "<nothing thrown>" when connect returns normally, so a success and every
    // failure come back as one string.
    std::string error = thrownText([&] { s->connect(kLoopback, port); });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // After a failed connect the socket must already have let its descriptor go; only a handshake
    // that succeeded may still hold one.
    EXPECT_EQ(s->descriptor().isOpen(), error == "<nothing thrown>") << "a connection that failed is let go";
    s->close();
    return {error, seconds};
}

}  // namespace

TEST(HostileTlsPeers, PeersThatAreNoTlsServer) {
    struct Case {
        const char* what;
        HostilePeer::Answer answer;
        std::string error;
    };
    const Case cases[] = {
        {"garbage instead of a handshake",
         [](Socket& c, auto&) { HostilePeer::endlessly(c, "HTTP/1.1 200 OK\r\n\r\n"); },
         "TLS handshake failed: SSL - An invalid SSL record was received"},
        {"a close half way",
         [](Socket& c, auto&) {
             // Without this limit the peer's receive could wait for bytes the client never sends;
             // 0.1 s lets the hello arrive and then ends the answer, which closes the connection.
             c.setTimeout(0.1);
             uint8_t hello[4096];
             c.receive(hello, sizeof hello);  // all of the hello, so that the close is no reset
         },
         "TLS handshake failed: connection closed by the peer"},
        {"silence half way", [](Socket& c, auto&) { HostilePeer::untilClientLeaves(c); }, "Blocked"},
    };
    for (const Case& k : cases) {
        HostilePeer peer(k.answer, false);
        // A 0.3 s timeout against a 2 s bound: the silent peer must end in "Blocked" from the
        // timeout, and the other two must end well within it.
        auto [error, seconds] = connectTo(peer.port, 0.3);
        EXPECT_EQ(error, k.error) << k.what;
        EXPECT_LT(seconds, 2) << k.what;
    }
}

TEST(HostileTlsPeers, RefusedCertificatesSayWhy) {
    const TestPki& pki = TestPki::get();
    struct Case {
        const char* what;
        std::string cert, key;
        std::string reason;
    };
    const Case cases[] = {
        {"expired", pki.expiredPem, pki.expiredKey, "The certificate validity has expired"},
        {"self-signed", pki.selfSignedPem, pki.selfSignedKey,
         "The certificate is not correctly signed by the trusted CA"},
        {"for another host", pki.otherPem, pki.otherKey,
         "The certificate Common Name (CN) does not match with the expected CN"},
    };
    for (const Case& k : cases) {
        // A separate OpenSSL server presents the case's certificate and key, so the client's
        // checks meet a real TLS implementation.
        nettest::OpensslServer server(k.cert, k.key);
        ASSERT_TRUE(server.ready()) << k.what;
        const std::string error = connectTo(server.port(), 5).first;
        // rfind at position 0 returns 0 only when the error starts with the prefix, so this is a
        // starts-with check.
        EXPECT_EQ(error.rfind("TLS handshake failed: certificate verification failed: ", 0), 0u)
            << k.what << ": " << error;
        EXPECT_NE(error.find(k.reason), std::string::npos) << k.what << ": " << error;
        // The same server is reached again with checking turned off, which shows the certificate
        // itself, not the connection, caused the refusal.
        EXPECT_EQ(connectTo(server.port(), 5, Dynamic(false)).first, "<nothing thrown>")
            << k.what << ": an explicit false turns the check off";
    }
}

namespace {

// A record's head: its type, TLS 1.2, and the length it announces.
std::string recordHead(uint8_t type, uint16_t length) {
    // The length is big-endian: 1000 is 0x03E8, giving bytes 3 and 232; 0xffff gives 255 and 255,
    // more than a TLS record may carry.
    return {char(type), char(3), char(3), char(length >> 8), char(length & 0xff)};
}

}  // namespace

TEST(HostileTlsPeers, RecordsBrokenAfterTheHandshake) {
    struct Case {
        const char* what;
        std::string raw;  // written past TLS, after a line sent through it
        bool close;  // then the connection ends without a close alert (else it stays silent)
        std::string error;
    };
    // 100 bytes against an announced 1000 leave the record incomplete, so the client's read has to
    // wait or see the close.
    const std::string part(100, 'x');
    const Case cases[] = {
        {"a record that stalls half way", recordHead(23, 1000) + part, false, "Blocked"},
        {"a record cut short by a close", recordHead(23, 1000) + part, true,
         "Custom(TLS record cut short: the peer closed the connection inside it)"},
        {"a close without a close alert between records", "", true, "Eof"},
        {"a record longer than any may be", recordHead(23, 0xffff) + part, false,
         "Custom(TLS record too large: the peer announced more than a record may hold)"},
        {"a record of no known type", recordHead(99, 20) + std::string(20, 'y'), false,
         "Custom(SSL - An invalid SSL record was received)"},
    };
    for (const Case& k : cases) {
        auto listener = nettest::tlsListener();
        // The server holds its side open until the client has checked its error; closing earlier
        // would turn a stall into a close and change what the client sees.
        std::promise<void> clientDone;
        auto served = std::async(std::launch::async, [&, done = clientDone.get_future()] {
            Ref<Socket> c = listener->accept();
            c->setTimeout(5);
            c->write(String("hello\n"));
            // These bytes bypass the TLS layer and go raw onto the connection, right after the
            // properly encrypted "hello" line.
            c->descriptor().send(k.raw.data(), k.raw.size(), true, 1000);
            // Shutting down both directions sends no close alert, so the client sees a bare end of
            // stream, inside a record or between records.
            if (k.close) c->shutdown(true, true);
            // Bounded wait, so a client that fails before set_value cannot hang the server thread
            // for ever.
            done.wait_for(std::chrono::seconds(5));
            c->close();
        });
        auto s = make<SslSocket>();
        s->setTimeout(0.3);
        s->setCA(Certificate::loadFile(String(TestPki::get().caPem)));
        // Connecting by the name "localhost" gives the name the listener's certificate is checked
        // against.
        s->connect(Dynamic(String("localhost")), listener->host()->get("port").asInt());
        // The first line must arrive intact, which proves the handshake and the framing were fine
        // before the broken bytes.
        EXPECT_EQ(s->input->readLine(), "hello") << k.what;
        const auto start = Clock::now();
        uint8_t buf[256];
        EXPECT_EQ(thrownText([&] { s->receive(buf, sizeof buf); }), k.error) << k.what;
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 2) << k.what;
        s->close();
        // Release the server first, then join it; in the other order served.get() would wait out
        // the five seconds.
        clientDone.set_value();
        served.get();
    }
}

// A script's TLS server under a client that connects and never says hello, and one that
// completes the handshake and then never reads: accept returns at once, the handshake and the
// writes end by the socket's timeout, and the next client is served.
TEST(HostileTlsPeers, AServerSocketUnderSilentAndNeverReadingClients) {
    auto listener = nettest::tlsListener();
    const int port = listener->host()->get("port").asInt();
    // A plain socket that connects and never sends a ClientHello; it sits first in the listener's
    // queue, so the first accept takes it.
    auto silent = make<Socket>();
    silent->connect(kLoopback, port);
    auto neverReads = std::async(std::launch::async, [port] {
        auto s = make<SslSocket>();
        s->setTimeout(5);
        s->setCA(Certificate::loadFile(String(TestPki::get().caPem)));
        s->connect(Dynamic(String("localhost")), port);
        s->write(String("hi\n"));
        // The client sleeps without reading, so the server's 64 MB fills both socket buffers and a
        // write must block until its timeout.
        std::this_thread::sleep_for(std::chrono::seconds(3));  // never reading meanwhile
        s->close();
    });
    struct Step {
        const char* what;
        std::function<void(Socket&)> serve;
        std::string error;
    };
    const String block(std::string(1 << 20, 'w'));
    const Step steps[] = {
        {"no hello", [](Socket& c) { c.input->readLine(); }, "Blocked"},
        {"never reading",
         [&](Socket& c) {
             c.input->readLine();
             for (int i = 0; i < 64; ++i) c.write(block);
         },
         "Blocked"},
    };
    for (const Step& k : steps) {
        // accept returns at once even for the silent client; the handshake's wait appears in the
        // first read and ends in "Blocked".
        Ref<Socket> c = listener->accept();
        c->setTimeout(0.3);
        const auto start = Clock::now();
        EXPECT_EQ(thrownText([&] { k.serve(*c); }), k.error) << k.what;
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 2) << k.what;
        c->close();
    }
    // Closed only after both steps, so the silent client stays connected through the first step's
    // wait.
    silent->close();
    neverReads.get();
}

// A client asking for a renegotiation: the server refuses it, the ask ends that connection, and
// the next client is served.
TEST(HostileTlsPeers, ARenegotiationIsRefused) {
    auto listener = nettest::tlsListener();
    const int port = listener->host()->get("port").asInt();
    const std::string out = ::testing::TempDir() + "renegotiating-client.txt";
    auto asking = std::async(std::launch::async, [&] {
        // openssl s_client renegotiates when it reads a line "R" on its input; the sleeps let the
        // handshake finish first, and timeout caps the whole run at 10 s.
        const std::string command =
            "( sleep 0.3; echo R; sleep 0.5; echo hello; sleep 0.5 ) | timeout 10 openssl s_client -tls1_2 "
            "-connect 127.0.0.1:" +
            std::to_string(port) + " -servername localhost -CAfile " + TestPki::get().caPem + " > " + out + " 2>&1";
        return std::system(command.c_str());
    });
    Ref<Socket> c = listener->accept();
    c->setTimeout(5);
    const auto start = Clock::now();
    // The server refuses the renegotiation, and the client's answer reaches this read as a fatal
    // alert instead of the "hello" line.
    const std::string got = thrownText([&] { c->input->readLine(); });
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 4);
    c->close();
    asking.get();
    // s_client's output confirms that a renegotiation was really asked for, so the alert cannot
    // come from some other failure.
    EXPECT_NE(nettest::readFile(out).find("RENEGOTIATING"), std::string::npos) << "the client asked";
    EXPECT_EQ(got, "Custom(SSL - A fatal alert message was received from our peer)") << nettest::readFile(out);

    // A second accept on the same listener shows the refused connection did not harm the server
    // socket.
    auto next = std::async(std::launch::async, [&] {
        Ref<Socket> served = listener->accept();
        served->setTimeout(5);
        served->write(served->input->readLine() + "\n");
        served->close();
    });
    auto s = make<SslSocket>();
    s->setTimeout(5);
    s->setCA(Certificate::loadFile(String(TestPki::get().caPem)));
    s->connect(Dynamic(String("localhost")), port);
    s->write(String("again\n"));
    EXPECT_EQ(s->input->readLine(), "again");
    s->close();
    next.get();
}
