// Clients that read slowly, never read, or send their requests a byte at a time hold only their
// own connection: every other visitor is answered within a second, and the stuck ones are dropped
// by their own deadlines.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "LoopbackHttp.hpp"
#include "ServedFolder.hpp"
#include "support/WaitUntil.hpp"

using nettest::ServedFolder;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// 256 MiB (268435456 bytes) is far more than socket buffers hold, so a peer that never reads
// leaves the server with bytes it cannot write. The file is made sparse so it takes no disk space.
constexpr size_t kBigFile = 256u << 20;
const std::string kAskBig = "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n";

void fillSite(std::filesystem::path& dir) {
    ServedFolder::write(dir / "small.txt", "small");
    ServedFolder::sparse(dir / "big.bin", kBigFile);
}

// Worst probe of a small file over `count` probes spread over `spread`.
double worstProbe(int port, int count, std::chrono::milliseconds spread) {
    // Each probe has a five-second limit. Sleeping spread / count after each one (for example 500
    // ms / 5 = 100 ms) spreads the probes over the whole window.
    double worst = 0;
    for (int i = 0; i < count; ++i) {
        nettest::Probe p = nettest::probe(port, "/small.txt", 5);
        EXPECT_EQ(p.status, 200) << "probe " << i;
        worst = std::max(worst, p.seconds);
        std::this_thread::sleep_for(spread / count);  // the point: probes all through the slow peers' time
    }
    return worst;
}

// Whether the server has ended the connection: reading what it holds ends in its close.
bool endedByServer(int fd, double seconds) {
    // Polls in 100 ms steps and drains whatever data arrives, since a dropped peer may still have
    // file bytes queued ahead of the close. A recv of zero or an error counts as ended; the
    // deadline passing counts as not ended.
    const auto end = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    char buf[1 << 16];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        if (::recv(fd, buf, sizeof buf, 0) <= 0) return true;
    }
    return false;
}

}  // namespace

TEST(SlowPeers, ClientsThatNeverReadHoldOnlyThemselvesUntilTheirWriteTimeout) {
    // With a 1.5 s write timeout, three peers ask for the big file and never read it. keptAlive is
    // served before and after, to show that only the stuck peers are closed.
    ServedFolder site(fillSite, [](kestrin::net::WebServer& s) { s.writeTimeout = 1.5; });
    std::vector<int> stuck;
    for (int i = 0; i < 3; ++i) {
        int fd = nettest::connectLoopback(site.port);
        nettest::sendAll(fd, kAskBig);
        stuck.push_back(fd);
    }
    int keptAlive = nettest::connectLoopback(site.port);
    nettest::sendAll(keptAlive, "GET /small.txt HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(nettest::readAnswer(keptAlive, 2).status, 200);
    const auto asked = Clock::now();
    EXPECT_LT(worstProbe(site.port, 5, 500ms), 1.0) << "while three peers take nothing of a large file";
    // The wait runs 2.6 s from the last small answer: 1.5 s of write timeout, with over a second
    // to spare for the server's pass and the close.
    std::this_thread::sleep_until(asked + 2600ms);  // the write timeout and a poll pass
    for (int fd : stuck) {
        EXPECT_TRUE(endedByServer(fd, 2)) << "a peer that takes nothing is dropped after the write timeout";
        ::close(fd);
    }
    nettest::sendAll(keptAlive, "GET /small.txt HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(nettest::readAnswer(keptAlive, 2).status, 200) << "only the stuck connections were closed";
    ::close(keptAlive);
}

TEST(SlowPeers, AReaderAt300KBPerSecondDelaysNobody) {
    ServedFolder site(fillSite);
    std::atomic<bool> done{false};
    std::atomic<size_t> received{0};
    std::thread reader([&] {
        int fd = nettest::connectLoopback(site.port);
        // A 16 KiB receive buffer fills quickly, so the server meets a full socket almost at once.
        // Reading 30000 bytes every 100 ms keeps the rate near 300 KB per second.
        int small = 16384;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        nettest::sendAll(fd, kAskBig);
        char buf[30000];
        while (!done) {  // 30 KB every 100 ms
            // MSG_DONTWAIT keeps each read from blocking, so the loop sees done within about 100
            // ms.
            ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) received += size_t(n);
            std::this_thread::sleep_for(100ms);
        }
        ::close(fd);
    });
    testsupport::waitUntil([&] { return received > 0; }, 5s, "the slow reader's first bytes");
    EXPECT_LT(worstProbe(site.port, 10, 2000ms), 1.0);
    done = true;
    reader.join();
    EXPECT_GT(received.load(), 100000u) << "the slow reader is still being served";
}

// 700 connections each hold an unfinished head. In each of three rounds every connection gets one
// more header line, then four probes follow over 400 ms, so the worst probe is measured while all
// the heads are still open.
TEST(SlowPeers, SevenHundredDrippingHeadsStopNobody) {
    ServedFolder site(fillSite);
    std::vector<int> drips;
    for (int i = 0; i < 700; ++i) {
        int fd = nettest::connectLoopback(site.port);
        ASSERT_GE(fd, 0);
        nettest::sendAll(fd, "GET /small.txt HTTP/1.1\r\n");
        drips.push_back(fd);
    }
    double worst = 0;
    for (int round = 0; round < 3; ++round) {
        for (int fd : drips) nettest::sendAll(fd, "X-Drip: " + std::to_string(round) + "\r\n");
        worst = std::max(worst, worstProbe(site.port, 4, 400ms));
    }
    EXPECT_LT(worst, 1.0);
    for (int fd : drips) ::close(fd);
}

TEST(SlowPeers, AHeadMustArriveWithinItsDeadlineHoweverItDrips) {
    // With a 1 s head deadline, a header line is sent every 100 ms for up to 30 rounds (about 3
    // s). A failed send or anything readable, such as the server's close, counts as the connection
    // having ended.
    ServedFolder site(fillSite, [](kestrin::net::WebServer& s) { s.headTimeout = 1; });
    int fd = nettest::connectLoopback(site.port);
    nettest::sendAll(fd, "GET /small.txt HTTP/1.1\r\n");
    const auto start = Clock::now();
    bool ended = false;
    for (int i = 0; i < 30 && !ended; ++i) {  // a line every 100 ms keeps the idle timer happy
        std::this_thread::sleep_for(100ms);
        // MSG_NOSIGNAL makes a send on a closed connection return an error instead of raising
        // SIGPIPE in the test process.
        if (::send(fd, "X-Drip: 1\r\n", 11, MSG_NOSIGNAL) < 0) ended = true;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) ended = true;
    }
    EXPECT_TRUE(ended);
    EXPECT_LT(Clock::now() - start, 2500ms) << "dropped about a second after its first byte";
    ::close(fd);
}

TEST(SlowPeers, AFullServerDropsIncompleteHeadsFirstThenAnswers503) {
    // One thread with two sockets gives the server two places in all.
    ServedFolder site(fillSite, [](kestrin::net::WebServer& s) {
        s.nthreads = 1;
        s.maxSockPerThread = 2;
    });
    // partial takes one place with a head that never ends; idle takes the other after a finished
    // request and stays open.
    int partial = nettest::connectLoopback(site.port);
    nettest::sendAll(partial, "GET /small.txt HTTP/1.1\r\n");
    int idle = nettest::connectLoopback(site.port);
    nettest::sendAll(idle, "GET /small.txt HTTP/1.1\r\n\r\n");
    ASSERT_EQ(nettest::readAnswer(idle, 2).status, 200);
    // Waiting for incompleteHeads == 1 makes sure the server has read the partial head before the
    // newcomer arrives.
    testsupport::waitUntil([&] { return site.server->holding().incompleteHeads == 1; }, 5s,
                           "the partial head to be read");
    nettest::Probe p = nettest::probe(site.port, "/small.txt");
    EXPECT_EQ(p.status, 200) << "the newcomer takes the place of the incomplete head";
    EXPECT_TRUE(endedByServer(partial, 2));
    ::close(partial);
    // Only idle should remain once the probe's connection closes, which leaves one free place for
    // second.
    testsupport::waitUntil([&] { return site.server->holding().connections == 1; }, 5s,
                           "the probe's place to be free again");

    int second = nettest::connectLoopback(site.port);  // the two places are taken by complete peers now
    nettest::sendAll(second, "GET /small.txt HTTP/1.1\r\n\r\n");
    ASSERT_EQ(nettest::readAnswer(second, 2).status, 200);
    testsupport::waitUntil(
        [&] {
            const auto held = site.server->holding();
            return held.connections == 2 && held.incompleteHeads == 0;
        },
        5s, "two complete peers");
    // Both places now hold finished heads, so there is nothing to evict: this connection gets 503
    // and a close.
    int refused = nettest::connectLoopback(site.port);
    nettest::sendAll(refused, "GET /small.txt HTTP/1.1\r\n\r\n");
    nettest::Answer a = nettest::readAnswer(refused, 2, true);
    EXPECT_EQ(a.status, 503) << a.head;
    EXPECT_TRUE(a.closed);
    nettest::sendAll(idle, "GET /small.txt HTTP/1.1\r\n\r\n");
    EXPECT_EQ(nettest::readAnswer(idle, 2).status, 200) << "the served peers keep their places";
    for (int fd : {idle, second, refused}) ::close(fd);
}
