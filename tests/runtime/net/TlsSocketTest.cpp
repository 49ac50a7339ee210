/*
 * Tests the TLS socket against an `openssl s_server` peer and against itself. The cases cover
 * certificate trust, host name and IP address checks, server certificates with SNI selection,
 * readiness of data already decrypted, copying of the default root certificates, and changing a
 * listener's identity while other threads accept. TestPki supplies the CA, server, other and IP
 * certificate files. `client()` makes a client limited to 5 s, and `testCa` loads the CA that
 * tests pass to `setCA` so the server is trusted. OpensslPeer starts one server that all of its
 * tests share, and their expected replies show it sends each line back reversed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "runtime/net/Certificate.hpp"
#include "runtime/net/CertificateAddress.hpp"
#include "runtime/net/Host.hpp"
#include "runtime/net/Key.hpp"
#include "runtime/net/SslSocket.hpp"
#include "support/NetTestSupport.hpp"
#include "support/ThrownText.hpp"

using namespace rt;
using nettest::TestPki;

namespace {

const Dynamic kLoopback(String("127.0.0.1"));

Ref<Certificate> testCa() { return Certificate::loadFile(String(TestPki::get().caPem)); }

Ref<SslSocket> client() {
    auto s = make<SslSocket>();
    s->setTimeout(5);
    return s;
}

class OpensslPeer : public ::testing::Test {
protected:
    // The server is started once for every OpensslPeer test and deleted after the last one.
    static void SetUpTestSuite() {
        server = new nettest::OpensslServer(TestPki::get().serverPem, TestPki::get().serverKey);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // Each test stops early if the shared server never became ready.
    void SetUp() override { ASSERT_TRUE(server->ready()) << "openssl s_server did not start"; }
    static inline nettest::OpensslServer* server = nullptr;
};

}  // namespace

// With no CA set, verification fails and the descriptor is released.
TEST_F(OpensslPeer, UntrustedServerFailsByDefault) {
    auto s = client();
    std::string error = thrownText([&] { s->connect(Dynamic(String("localhost")), server->port()); });
    EXPECT_NE(error.find("TLS handshake failed: certificate verification failed"), std::string::npos) << error;
    EXPECT_FALSE(s->descriptor().isOpen());  // a connection that could not be secured is closed
}

TEST_F(OpensslPeer, TrustedCaExchangesData) {
    auto s = client();
    s->setCA(testCa());
    s->connect(Dynamic(String("localhost")), server->port());
    s->write(String("hello\n"));
    // The peer reverses the line, so "hello" comes back as "olleh".
    EXPECT_EQ(s->input->readLine(), "olleh");
    Ref<Certificate> peer = s->peerCertificate();
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->get_commonName(), "localhost");
    EXPECT_EQ(peer->issuer(String("CN")), "Kestrin Test CA");
    EXPECT_EQ(toString(Dynamic(peer->get_altNames())), "[localhost]");
    s->close();
    s->close();
}

TEST_F(OpensslPeer, HostNameMustMatchTheCertificate) {
    auto s = client();
    s->setCA(testCa());
    // A name that is not in the certificate fails verification even though the CA is trusted.
    s->setHostname(String("wrong.example"));
    std::string error = thrownText([&] { s->connect(kLoopback, server->port()); });
    EXPECT_NE(error.find("certificate verification failed"), std::string::npos) << error;

    // The name given to setHostname is what is checked, not the address connected to.
    auto named = client();
    named->setCA(testCa());
    named->setHostname(String("localhost"));
    named->connect(kLoopback, server->port());
    named->write(String("ab\n"));
    EXPECT_EQ(named->input->readLine(), "ba");
}

TEST_F(OpensslPeer, VerificationOffOnlyWhenAskedFor) {
    auto s = client();
    // Turning `verifyCert` off lets an untrusted server through. The default test above shows that
    // verification is otherwise on.
    s->verifyCert = Dynamic(false);
    s->connect(Dynamic(String("localhost")), server->port());
    s->write(String("xy\n"));
    EXPECT_EQ(s->input->readLine(), "yx");
}

// The listener has a default certificate and one SNI entry. The callback gets the requested name
// and returns true only for "other.test", which is then served the other certificate; "localhost"
// gets the default. The client checks the common name it received.
TEST(TlsSocket, OwnServerWithSniAndOwnClient) {
    const TestPki& pki = TestPki::get();
    auto listener = make<SslSocket>();
    listener->setCertificate(Certificate::loadFile(String(pki.serverPem)),
                             Key::loadFile(String(pki.serverKey), false, String()));
    Dynamic wantsOther(makeFunction(1, [](Args a) { return Dynamic(toString(arg(a, 0)) == "other.test"); }));
    // The SNI certificate and key come from PEM text, not files, so `fromString` and `readPEM` are
    // covered too.
    listener->addSNICertificate(wantsOther, Certificate::fromString(String(nettest::readFile(pki.otherPem))),
                                Key::readPEM(String(nettest::readFile(pki.otherKey)), false, String()));
    listener->bind(kLoopback, 0);
    listener->listen(4);
    listener->setTimeout(5);
    int port = listener->host()->get("port").asInt();

    auto served = std::async(std::launch::async, [&] {
        // Two accepts, one for each client name in the loop below.
        for (int i = 0; i < 2; ++i) {
            Ref<Socket> c = listener->accept();
            EXPECT_STREQ(c->getClass()->name().c_str(), "sys.ssl.Socket");
            c->setTimeout(5);
            String line = c->input->readLine();  // the handshake runs here
            c->write(String("got ") + line + "\n");
            c->close();
        }
    });
    for (const char* name : {"localhost", "other.test"}) {
        auto s = client();
        s->setCA(testCa());
        s->setHostname(String(name));
        s->connect(kLoopback, port);
        EXPECT_EQ(s->peerCertificate()->get_commonName(), name);
        s->write(String("hi\n"));
        EXPECT_EQ(s->read(), "got hi\n");
        s->close();
    }
    served.get();
}

// Accept on a listener without a certificate throws without any client connecting. Bad PEM text
// for a certificate or a key, and a missing file, each throw with a recognisable prefix.
TEST(TlsSocket, ServerWithoutCertificateAndBadPemFailClearly) {
    auto listener = make<SslSocket>();
    listener->bind(kLoopback, 0);
    listener->listen(1);
    EXPECT_EQ(thrownText([&] { listener->accept(); }), "No certificate set for the TLS server");
    EXPECT_NE(thrownText([] { Certificate::fromString(String("not a certificate")); }).find("Invalid certificate"),
              std::string::npos);
    EXPECT_NE(thrownText([] { Key::readPEM(String("junk"), false, String()); }).find("Invalid key"), std::string::npos);
    EXPECT_NE(
        thrownText([] { Certificate::loadFile(String("/nonexistent.pem")); }).find("Cannot load certificate file"),
        std::string::npos);
}

TEST(TlsSocket, DataAlreadyDecryptedCountsAsReadable) {
    // The server writes both lines at once, so after "one" is read, "two" stays in the session's
    // buffer while the wire is empty.
    auto listener = nettest::tlsListener();
    auto served = std::async(std::launch::async, [&] {
        Ref<Socket> c = listener->accept();
        c->setTimeout(5);
        c->write(String("one\ntwo\n"));  // one record
        return c;  // keep it open until the client is done
    });
    auto s = client();
    s->setCA(testCa());
    s->connect(Dynamic(String("localhost")), listener->host()->get("port").asInt());
    EXPECT_EQ(s->input->readLine(), "one");
    // "two\n" sits decrypted in the session, not on the wire: poll sets must still see it.
    Ref<Anon> ready = Socket::select(makeArray({Dynamic(s)}), nullptr, nullptr, Dynamic(0.5));
    EXPECT_EQ(ready->get("read").as<Array>()->length(), 1u);
    EXPECT_EQ(s->input->readLine(), "two");
    served.get()->close();
}

namespace {

// A server that ends the handshake with a fatal alert when a client sends any server name, so
// a completed handshake shows that none was sent.
nettest::OpensslServer refusingServerNames(const std::string& cert, const std::string& key) {
    return nettest::OpensslServer(
        cert, key, {"-servername", "kestrin.invalid", "-servername_fatal", "-cert2", cert, "-key2", key});
}

}  // namespace

// An address is checked against the certificate's iPAddress names, as curl does, and is not
// sent as a server name.
TEST(TlsSocket, IpLiteralsMatchIpAddressNamesAndSendNoServerName) {
    // The server presents a certificate whose names include the loopback address and refuses any
    // handshake that sends a server name.
    const TestPki& pki = TestPki::get();
    auto server = refusingServerNames(pki.ipPem, pki.ipKey);
    ASSERT_TRUE(server.ready());
    // curl's exit status 60 means verification failed. Any other status counts as passing, so only
    // the certificate's validity for the address is checked.
    ASSERT_EQ(std::system(("curl -s -o /dev/null --cacert " + pki.caPem +
                           " https://127.0.0.1:" + std::to_string(server.port()) + "/ 2>/dev/null; test $? -ne 60")
                              .c_str()),
              0);  // curl trusts the certificate for the address (60 would be a verification failure)
    // A string address and a Host built from it both connect by address. The handshake completes,
    // so no server name was sent.
    for (const Dynamic& target : {kLoopback, Dynamic(make<Host>(String("127.0.0.1")))}) {
        auto s = client();
        s->setCA(testCa());
        s->connect(target, server.port());
        s->write(String("by address\n"));
        EXPECT_EQ(s->input->readLine(), "sserdda yb");
        s->close();
    }
    auto named = client();
    named->setCA(testCa());
    // A host name set to an address literal is handled like connecting by address: no server name,
    // and an iPAddress match.
    named->setHostname(String("127.0.0.1"));
    named->connect(kLoopback, server.port());
    named->write(String("ab\n"));
    EXPECT_EQ(named->input->readLine(), "ba");
    named->close();

    // A certificate for another address is refused, whatever its common name and DNS names say.
    auto wrong = refusingServerNames(pki.otherIpPem, pki.otherIpKey);
    ASSERT_TRUE(wrong.ready());
    auto s = client();
    s->setCA(testCa());
    const std::string error = thrownText([&] { s->connect(kLoopback, wrong.port()); });
    EXPECT_NE(error.find("certificate verification failed"), std::string::npos) << error;

    // A host name is still sent and checked against the DNS names.
    auto byName = client();
    byName->setCA(testCa());
    // "localhost" is sent as a server name, so this server ends the handshake.
    const std::string nameError = thrownText([&] { byName->connect(Dynamic(String("localhost")), server.port()); });
    EXPECT_NE(nameError.find("TLS handshake failed"), std::string::npos) << nameError;
}

TEST(TlsSocket, IpLiteralsAreTold) {
    // IPv4 text gives 4 bytes and IPv6 gives 16, including the bracketed and IPv4-mapped forms.
    // Names, trailing labels, a three-part dotted form, empty text and an unclosed bracket give
    // nothing.
    EXPECT_EQ(net::ipLiteral("127.0.0.1"), (std::vector<uint8_t>{127, 0, 0, 1}));
    EXPECT_EQ(net::ipLiteral("[::1]")->size(), 16u);
    EXPECT_EQ(net::ipLiteral("::ffff:10.0.0.1")->size(), 16u);
    for (const char* name : {"localhost", "127.0.0.1.example", "1.2.3", "", "[::1"})
        EXPECT_FALSE(net::ipLiteral(name)) << name;
}

// Scripts get a chain of their own: adding to it changes no other connection's trust.
TEST(TlsSocket, DefaultRootsAreCopiedForCallers) {
    // `loadDefaults` returns a new copy on each call, while `sharedDefaults` is the one shared
    // chain. The counts walk the mbedtls list and stop at a node with no raw data.
    Ref<Certificate> mine = Certificate::loadDefaults();
    const std::string before = Certificate::sharedDefaults()->get_commonName().str();
    size_t sharedCount = 0, myCount = 0;
    for (const mbedtls_x509_crt* c = Certificate::sharedDefaults()->chain(); c && c->raw.p; c = c->next) ++sharedCount;
    mine->add(String(nettest::readFile(TestPki::get().caPem)));
    for (const mbedtls_x509_crt* c = mine->chain(); c && c->raw.p; c = c->next) ++myCount;
    size_t after = 0;
    for (const mbedtls_x509_crt* c = Certificate::sharedDefaults()->chain(); c && c->raw.p; c = c->next) ++after;
    EXPECT_EQ(myCount, sharedCount + 1);
    EXPECT_EQ(after, sharedCount);
    // Appending to the copy leaves its first certificate, and so its common name, unchanged.
    EXPECT_EQ(mine->get_commonName().str(), before);
    EXPECT_NE(Certificate::loadDefaults().get(), Certificate::loadDefaults().get());
}

// A listener's identity may change on one thread while others accept: each connection gets a
// whole configuration, old or new. (A race: ThreadSanitizer shows a fault in every run.)
TEST(TlsSocket, SettersAndAcceptsOnSeveralThreads) {
    // Two threads each accept three connections while a changer thread keeps reinstalling the
    // certificate and CA. The main thread connects six clients in turn, and each must complete a
    // handshake and read "hi".
    const TestPki& pki = TestPki::get();
    const auto cert = Certificate::loadFile(String(pki.serverPem));
    const auto key = Key::loadFile(String(pki.serverKey), false, String());
    auto listener = make<SslSocket>();
    listener->setCertificate(cert, key);
    listener->bind(kLoopback, 0);
    listener->listen(8);
    listener->setTimeout(5);
    const int port = listener->host()->get("port").asInt();
    constexpr int kPerThread = 3;
    auto acceptSome = [&] {
        for (int i = 0; i < kPerThread; ++i) {
            Ref<Socket> c = listener->accept();
            c->setTimeout(5);
            c->write(String("hi\n"));
            c->close();
        }
    };
    std::atomic<bool> done{false};
    std::thread changer([&] {
        // The SNI callback never matches, so every client is still served the default "localhost"
        // certificate. Entries are added only in the first 20 rounds.
        const Dynamic never(makeFunction(1, [](Args) { return Dynamic(false); }));
        for (int round = 0; !done; ++round) {
            listener->setCertificate(cert, key);
            if (round < 20) listener->addSNICertificate(never, cert, key);
            listener->setCA(testCa());
        }
    });
    std::thread a(acceptSome), b(acceptSome);
    for (int i = 0; i < 2 * kPerThread; ++i) {
        auto s = client();
        s->setCA(testCa());
        s->connect(Dynamic(String("localhost")), port);
        EXPECT_EQ(s->input->readLine(), "hi");
        s->close();
    }
    a.join();
    b.join();
    // `done` is set only after both accepting threads finish, so the changes span every accept.
    done = true;
    changer.join();
}
