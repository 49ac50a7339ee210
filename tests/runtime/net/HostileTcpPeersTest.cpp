// Sockets against peers that never send the end a read waits for, or vanish while being written
// to: reads stop at the socket's limit, writes fail, and the process lives on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>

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
    EXPECT_EQ(unbounded->input->gatherLimit(), SIZE_MAX);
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
