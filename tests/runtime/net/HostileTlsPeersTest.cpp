// The TLS client against peers that are no TLS server, stop half way, or show a certificate
// that must be refused: each connect fails in bounded time and says why.
#include <gtest/gtest.h>

#include <chrono>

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

const Dynamic kLoopback(String("127.0.0.1"));

// What connecting to `port` as a client of "localhost" that trusts the test CA throws, and how
// long it took.
std::pair<std::string, double> connectTo(int port, double timeout, Dynamic verify = Dynamic()) {
    auto s = make<SslSocket>();
    s->setTimeout(timeout);
    s->setCA(Certificate::loadFile(String(TestPki::get().caPem)));
    s->setHostname(String("localhost"));
    s->verifyCert = verify;
    const auto start = Clock::now();
    std::string error = thrownText([&] { s->connect(kLoopback, port); });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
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
        {"garbage instead of a handshake", [](Socket& c, auto&) { HostilePeer::endlessly(c, "HTTP/1.1 200 OK\r\n\r\n"); },
         "TLS handshake failed: SSL - An invalid SSL record was received"},
        {"a close half way", [](Socket& c, auto&) {
             c.setTimeout(0.1);
             uint8_t hello[4096];
             c.receive(hello, sizeof hello);  // all of the hello, so that the close is no reset
         }, "TLS handshake failed: connection closed by the peer"},
        {"silence half way", [](Socket& c, auto&) { HostilePeer::untilClientLeaves(c); }, "Blocked"},
    };
    for (const Case& k : cases) {
        HostilePeer peer(k.answer, false);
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
        {"self-signed", pki.selfSignedPem, pki.selfSignedKey, "The certificate is not correctly signed by the trusted CA"},
        {"for another host", pki.otherPem, pki.otherKey, "The certificate Common Name (CN) does not match with the expected CN"},
    };
    for (const Case& k : cases) {
        nettest::OpensslServer server(k.cert, k.key);
        ASSERT_TRUE(server.ready()) << k.what;
        const std::string error = connectTo(server.port(), 5).first;
        EXPECT_EQ(error.rfind("TLS handshake failed: certificate verification failed: ", 0), 0u) << k.what << ": " << error;
        EXPECT_NE(error.find(k.reason), std::string::npos) << k.what << ": " << error;
        EXPECT_EQ(connectTo(server.port(), 5, Dynamic(false)).first, "<nothing thrown>") << k.what << ": an explicit false turns the check off";
    }
}
