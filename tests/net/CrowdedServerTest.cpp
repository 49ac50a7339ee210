// A server many clients ask more of than it can hold: requests past the worker's backlog, input
// past what all read buffers may hold, answers past what all connections may hold unsent, heads
// of thousands of headers, and a full house of silent keep-alive connections. Each is refused at once with a status,
// reported once a run, and the next ordinary client is served meanwhile.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "LoopbackHttp.hpp"
#include "ServedFolder.hpp"
#include "net/ConnectionOutput.hpp"
#include "support/WaitUntil.hpp"

using nettest::ServedFolder;
using namespace std::chrono_literals;

namespace {

// Holds the worker in front of every request until opened.
class Gate {
public:
    void wait() {
        std::unique_lock<std::mutex> g(lock_);
        opened_.wait(g, [&] { return open_; });
    }
    void open() {
        {
            std::lock_guard<std::mutex> g(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

// The lines the server reports, kept.
class Reported {
public:
    void add(const std::string& text) {
        std::lock_guard<std::mutex> g(lock_);
        text_ += text;
    }
    size_t count(const std::string& what) {
        std::lock_guard<std::mutex> g(lock_);
        size_t n = 0;
        for (size_t at = text_.find(what); at != std::string::npos; at = text_.find(what, at + 1)) ++n;
        return n;
    }

private:
    std::mutex lock_;
    std::string text_;
};

void fillSite(std::filesystem::path& dir) { ServedFolder::write(dir / "small.txt", "small"); }

// A folder's listing is made on the worker, which the gate holds.
const std::string kAskListing = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

std::string posting(size_t bodyBytes) {
    return "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(bodyBytes) + "\r\n\r\n" +
           std::string(bodyBytes, 'k');
}

bool endedByServer(int fd, double seconds) {
    nettest::Answer rest = nettest::readAnswer(fd, seconds, true);
    return rest.closed;
}

}  // namespace

TEST(CrowdedServer, RequestsPastTheWorkersBacklogAreAnswered503AtOnceAndReportedOncePerRun) {
    struct Case {
        const char* name;
        int messages, bytes;  // the bounds
        std::string ask;
        int fitting;  // requests of `ask` the backlog takes
    };
    const Case cases[] = {
        {"a count of messages", 3, 1 << 20, kAskListing, 3},
        {"bytes of messages", 100, 2500, posting(1000), 2},
    };
    for (const Case& k : cases) {
        auto gate = std::make_shared<Gate>();
        auto reported = std::make_shared<Reported>();
        ServedFolder site(fillSite, [&](kestrin::net::WebServer& s) {
            s.maxQueuedMessages = k.messages;
            s.maxQueuedBytes = k.bytes;
            s.errorOutput = [reported](const std::string& text) { reported->add(text); };
            auto usual = s.clientMessage;
            s.clientMessage = [usual, gate](const rt::Dynamic& client, const rt::Dynamic& msg) {
                gate->wait();
                usual(client, msg);
            };
        });
        std::vector<int> waiting;
        for (int i = 0; i < k.fitting; ++i) {
            waiting.push_back(nettest::connectLoopback(site.port));
            nettest::sendAll(waiting.back(), k.ask);
        }
        testsupport::waitUntil([&] { return site.server->holding().messages == k.fitting; }, 5s,
                               "the backlog to take what fits");
        for (int i = 0; i < 5; ++i) {
            const int fd = nettest::connectLoopback(site.port);
            nettest::sendAll(fd, k.ask);
            nettest::Answer a = nettest::readAnswer(fd, 1, true);
            EXPECT_EQ(a.status, 503) << k.name << " " << i << "\n" << a.head;
            EXPECT_NE(a.head.find("Retry-After: "), std::string::npos) << k.name;
            EXPECT_TRUE(a.closed) << k.name;
            ::close(fd);
        }
        EXPECT_EQ(nettest::probe(site.port, "/small.txt", 1).status, 200) << k.name << ": a file needs no worker";
        EXPECT_EQ(reported->count("The worker is behind"), 1u) << k.name << ": once for the run";
        gate->open();
        for (int fd : waiting) {
            EXPECT_EQ(nettest::readAnswer(fd, 2).status, 200) << k.name << ": what was taken is answered";
            ::close(fd);
        }
        // The worker releases each just after answering it.
        testsupport::waitUntil([&] { return site.server->holding().messages == 0; }, 5s, "an empty backlog");
        const int after = nettest::connectLoopback(site.port);
        nettest::sendAll(after, k.ask);
        EXPECT_EQ(nettest::readAnswer(after, 2).status, 200) << k.name;
        ::close(after);
        EXPECT_EQ(reported->count("The worker has caught up: 5 messages were refused"), 1u) << k.name;
    }
}

TEST(CrowdedServer, InputPastWhatAllBuffersMayHoldIsRefusedAndItsRoomComesBack) {
    ServedFolder site(fillSite, [](kestrin::net::WebServer& s) { s.maxBufferedInput = 100000; });
    // 40 KB of head grows a buffer to 64 KB: one fits the bound, not two.
    const std::string bigHead = "GET /small.txt HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(40000, 'p');
    const int first = nettest::connectLoopback(site.port);
    nettest::sendAll(first, bigHead);
    // Only once the first buffer has grown all the way is the second sure to be the one past the bound.
    const long long grown = 65536 - site.server->initialBufferSize;
    testsupport::waitUntil([&] { return site.server->holding().inputBytes == grown; }, 5s, "the first head's buffer");
    const int second = nettest::connectLoopback(site.port);
    nettest::sendAll(second, bigHead);
    nettest::Answer refused = nettest::readAnswer(second, 2, true);
    EXPECT_EQ(refused.status, 503) << refused.head;
    EXPECT_TRUE(refused.closed);
    ::close(second);
    EXPECT_EQ(nettest::probe(site.port, "/small.txt", 1).status, 200) << "a small request needs no more room";
    nettest::sendAll(first, "\r\n\r\n");
    EXPECT_EQ(nettest::readAnswer(first, 2).status, 200) << "the one that fitted is served";
    // Its thread gives the room back just after answering.
    testsupport::waitUntil([&] { return site.server->holding().inputBytes == 0; }, 5s, "the room to come back");
    const int third = nettest::connectLoopback(site.port);  // the first's room is free again
    nettest::sendAll(third, bigHead + "\r\n\r\n");
    EXPECT_EQ(nettest::readAnswer(third, 2).status, 200);
    for (int fd : {first, third}) ::close(fd);
}

TEST(CrowdedServer, AnswersPastWhatAllConnectionsMayHoldUnsentAreRefusedUntilTheirPeersGo) {
    auto reported = std::make_shared<Reported>();
    auto answered = std::make_shared<std::atomic<int>>(0);
    ServedFolder site(fillSite, [&](kestrin::net::WebServer& s) {
        s.maxUnsentBytes = 4 << 20;
        s.writeTimeout = 1;
        s.errorOutput = [reported](const std::string& text) { reported->add(text); };
        // What the worker answers is 8 MB made in memory, as a page or listing would be.
        s.clientMessage = [answered](const rt::Dynamic& client, const rt::Dynamic&) {
            auto* c = client.as<kestrin::net::BaseWebServerClient>();
            const std::string body(8 << 20, 'u');
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            kestrin::net::ThreadSocketServer::outputOf(c->socket)->writeData(answer.data(), answer.size());
            ++*answered;
        };
    });
    // Each hoarder leaves some megabytes of its answer queued: the kernel takes only so much.
    std::vector<int> hoarders;
    for (int i = 0; i < 2; ++i) {
        hoarders.push_back(nettest::connectLoopback(site.port));
        nettest::sendAll(hoarders.back(), kAskListing);
    }
    testsupport::waitUntil([&] { return *answered == 2; }, 5s, "both hoarders' answers");
    for (int i = 0; i < 3; ++i) {
        const int fd = nettest::connectLoopback(site.port);
        nettest::sendAll(fd, "GET /small.txt HTTP/1.1\r\nHost: x\r\n\r\n");
        nettest::Answer a = nettest::readAnswer(fd, 1, true);
        EXPECT_EQ(a.status, 503) << i << "\n" << a.head;
        EXPECT_NE(a.head.find("Retry-After: "), std::string::npos);
        EXPECT_TRUE(a.closed);
        ::close(fd);
    }
    EXPECT_EQ(reported->count("Answers wait unsent"), 1u) << "once for the run";
    // The hoarders' write timeout drops their answers, and with them the bound: the next message
    // is taken once half of it is free.
    testsupport::waitUntil([&] { return site.server->holding().unsentBytes <= site.server->maxUnsentBytes / 2; }, 10s,
                           "the hoarders' answers to go");
    EXPECT_EQ(nettest::probe(site.port, "/small.txt", 1).status, 200);
    EXPECT_EQ(reported->count("Unsent answers are back within bounds: 3 messages were refused"), 1u);
    for (int fd : hoarders) {
        EXPECT_TRUE(endedByServer(fd, 1));
        ::close(fd);
    }
}

TEST(CrowdedServer, AHeadOfMoreThanAHundredHeadersIsRefused431) {
    ServedFolder site(fillSite);
    for (int headers : {99, 100, 101, 5000}) {
        std::string ask = "GET /small.txt HTTP/1.1\r\n";
        for (int i = 0; i < headers; ++i) ask += "X-H: " + std::to_string(i) + "\r\n";
        const int fd = nettest::connectLoopback(site.port);
        nettest::sendAll(fd, ask + "\r\n");
        nettest::Answer a = nettest::readAnswer(fd, 2, headers > 100);
        EXPECT_EQ(a.status, headers > 100 ? 431 : 200) << headers;
        if (headers > 100) {
            EXPECT_TRUE(a.closed) << headers;
        }
        ::close(fd);
    }
}

TEST(CrowdedServer, AFullHouseOfSilentConnectionsMakesRoomForANewcomer) {
    ServedFolder site(fillSite, [](kestrin::net::WebServer& s) {
        s.nthreads = 1;
        s.maxSockPerThread = 2;
        s.crowdedIdleTimeout = 0.5;
    });
    const std::string ask = "GET /small.txt HTTP/1.1\r\nHost: x\r\n\r\n";
    const int older = nettest::connectLoopback(site.port);
    nettest::sendAll(older, ask);
    ASSERT_EQ(nettest::readAnswer(older, 2).status, 200);
    std::this_thread::sleep_for(300ms);  // the point: the older has been silent the longer
    const int newer = nettest::connectLoopback(site.port);
    nettest::sendAll(newer, ask);
    ASSERT_EQ(nettest::readAnswer(newer, 2).status, 200);
    nettest::Probe early = nettest::probe(site.port, "/small.txt", 1);
    EXPECT_EQ(early.status, 503) << "nobody has been silent long enough yet";
    std::this_thread::sleep_for(1200ms);  // both silent past the grace, and a poll pass has seen it
    EXPECT_EQ(nettest::probe(site.port, "/small.txt", 1).status, 200) << "the newcomer takes the longest silent place";
    EXPECT_TRUE(endedByServer(older, 1));
    nettest::sendAll(newer, ask);
    EXPECT_EQ(nettest::readAnswer(newer, 2).status, 200) << "the other keeps its place";
    for (int fd : {older, newer}) ::close(fd);
}
