// Sockets against peers that never send the end a read waits for, or vanish while being written
// to: reads stop at the socket's limit, writes fail, and the process lives on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "runtime/io/Bytes.hpp"
#include "runtime/net/SslSocket.hpp"
#include "support/HostilePeer.hpp"
#include "support/NetTestSupport.hpp"
#include "support/ThrownText.hpp"

using namespace rt;
using nettest::HostilePeer;

namespace {

const Dynamic kLoopback(String("127.0.0.1"));

}  // namespace

TEST(HostileTcpPeers, ReadsThatNeverSeeTheirEndStopAtTheLimit) {
    struct Case {
        const char* what;
        std::function<void(Socket&)> read;
    };
    const Case cases[] = {
        {"readLine", [](Socket& s) { s.input->readLine(); }},
        {"readUntil", [](Socket& s) { s.input->readUntil(';'); }},
        {"read to the end", [](Socket& s) { s.read(); }},
        {"read of 2 GB", [](Socket& s) { s.input->read(0x7FFFFFFF); }},
    };
    HostilePeer peer([](Socket& c, auto&) { HostilePeer::endlessly(c, std::string(4096, 'a')); }, false);
    for (const Case& k : cases) {
        auto s = make<Socket>();
        s->setTimeout(5);
        s->maxReadBytes = 100000;
        s->connect(kLoopback, peer.port);
        EXPECT_EQ(thrownText([&] { k.read(*s); }), "Custom(Read limit exceeded (more than 100000 bytes))") << k.what;
        s->close();
    }
    auto unbounded = make<Socket>();
    unbounded->maxReadBytes = 0;
    EXPECT_EQ(unbounded->input->gatherLimit(), size_t(INT32_MAX));  // as long as a value can be
}

TEST(HostileTcpPeers, WritingToATlsPeerThatLeftFailsWithoutKillingTheProcess) {
    auto listener = nettest::tlsListener();
    auto served = std::async(std::launch::async, [&] {
        Ref<Socket> c = listener->accept();
        dynamic_cast<SslSocket&>(*c).handshake();
        c->close();
    });
    auto s = make<SslSocket>();
    s->setTimeout(5);
    s->verifyCert = Dynamic(false);
    s->connect(kLoopback, listener->host()->get("port").asInt());
    served.get();
    const String block(std::string(65536, 'w'));
    EXPECT_NE(thrownText([&] {
                  for (int i = 0; i < 1000; ++i) s->write(block);
              }),
              "<nothing thrown>");
}

// The page server sends files with sendfile, which has no MSG_NOSIGNAL: a peer that reset its
// connection must give an error there too, not end the process (run in a child, which it would).
TEST(HostileTcpPeers, SendingAFileToAPeerThatLeftDoesNotEndTheProcess) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto listener = make<Socket>();
        listener->bind(kLoopback, 0);
        listener->listen(1);
        auto client = make<Socket>();
        client->connect(kLoopback, listener->host()->get("port").asInt());
        Ref<Socket> served = listener->accept();
        client->close();
        const int file = ::open("/proc/self/exe", O_RDONLY);
        auto held = served->descriptor().use();
        for (int i = 0; i < 100; ++i) {
            off_t at = 0;
            if (::sendfile(held.fd(), file, &at, 1 << 20) < 0 && errno == EPIPE) _exit(0);
            usleep(1000);
        }
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

namespace {

int openDescriptors() {
    int n = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

}  // namespace

// Megabytes written to a peer that never reads, resets the connection half way, or has closed
// its own side: each write ends by its timeout or with an error, and one to a half-closed peer
// still arrives.
TEST(HostileTcpPeers, WritingMegabytesToPeersThatDoNotTakeThem) {
    struct Case {
        const char* what;
        HostilePeer::Answer answer;
        bool fails;
    };
    const Case cases[] = {
        {"a peer that never reads", [](Socket& c, auto&) { std::this_thread::sleep_for(std::chrono::seconds(3)); },
         true},
        {"a peer that resets after 64 KB",
         [](Socket& c, auto&) {
             uint8_t buf[65536];
             for (size_t got = 0; got < sizeof buf;) got += size_t(c.receive(buf, int(sizeof buf - got)));
             const linger hard{1, 0};  // the close resets the connection
             auto held = c.descriptor().use();
             ::setsockopt(held.fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
         },
         true},
        {"a peer that closed its side but reads",
         [](Socket& c, auto&) {
             c.shutdown(false, true);
             HostilePeer::untilClientLeaves(c);
         },
         false},
    };
    const String block(std::string(1 << 20, 'w'));
    for (const Case& k : cases) {
        HostilePeer peer(k.answer, false);
        auto s = make<Socket>();
        s->setTimeout(0.5);
        s->connect(kLoopback, peer.port);
        const auto start = std::chrono::steady_clock::now();
        const std::string error = thrownText([&] {
            for (int i = 0; i < 64; ++i) s->write(block);
        });
        EXPECT_EQ(error != "<nothing thrown>", k.fails) << k.what << ": " << error;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.5) << k.what;
        s->close();
    }
}

// A script's server taking two thousand connections one after the other, some of which send a
// line a byte at a time and stall: each accept and read ends, and no descriptor is left behind.
TEST(HostileTcpPeers, ThousandsOfConnectsAndSlowLorisClientsAtAServerSocket) {
    auto listener = make<Socket>();
    listener->bind(kLoopback, 0);
    listener->listen(128);
    listener->setTimeout(5);
    const int port = listener->host()->get("port").asInt();
    const int before = openDescriptors();
    constexpr int kClients = 2000;
    auto clients = std::async(std::launch::async, [port] {
        int connected = 0;
        for (int i = 0; i < kClients; ++i) {
            auto c = make<Socket>();
            c->setTimeout(5);
            c->connect(kLoopback, port);
            ++connected;
            // Every hundredth is a slow loris: half a line, then nothing.
            c->write(String(i % 100 == 0 ? "GET /" : "ping\n"));
            c->input->readLine();
            c->close();
        }
        return connected;
    });
    int answered = 0, stalled = 0;
    for (int i = 0; i < kClients; ++i) {
        Ref<Socket> c = listener->accept();
        c->setTimeout(0.05);
        const std::string got = thrownText([&] { c->write(c->input->readLine() + "\n"); });
        if (got == "<nothing thrown>") ++answered;
        else if (got == "Blocked") {
            ++stalled;
            c->write(String("late\n"));
        }
        c->close();
    }
    EXPECT_EQ(clients.get(), kClients);
    EXPECT_EQ(answered, kClients - kClients / 100);
    EXPECT_EQ(stalled, kClients / 100);
    listener->close();
    EXPECT_LE(openDescriptors(), before) << "every connection let its descriptor go";
}
