// Clients that try to tie up the page server through its ".lua" pages: one that leaves while its
// page runs, one that never reads a page writing without end, a thousand holding page requests
// open, and one declaring a body of 10 GB. Each costs the server a bounded amount, and the next
// client is served.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "ApiTestSupport.hpp"
#include "TempProject.hpp"
#include "lua/LuaManager.hpp"
#include "net/WebServer.hpp"
#include "support/NetTestSupport.hpp"
#include "support/SanitizerBudget.hpp"
#include "support/WaitUntil.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed socket or connect both give -1, and a socket that was made is closed first.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// MSG_NOSIGNAL makes a write to a peer that already closed return an error instead of raising
// SIGPIPE; partial or failed sends are not checked.
void sendAll(int fd, const std::string& bytes) { (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// What arrives on `fd` until the peer closes or `within` passes.
std::string readAll(int fd, std::chrono::milliseconds within) {
    std::string got;
    const auto end = Clock::now() + within;
    char buf[65536];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // The wait is at least 1 ms, so a remaining time that rounds down to 0 still polls once
        // instead of passing 0 and returning at once.
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (::poll(&p, 1, std::max(left, 1)) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // 0 means the peer closed and a negative value an error; both end the read with what
        // arrived so far.
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    return got;
}

// The whole answer to a GET of `path` that closes its connection, read for at most 3 s.
std::string get(int port, const std::string& path) {
    const int fd = connectTo(port);
    if (fd < 0) return "(no connection)";
    sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string got = readAll(fd, 3000ms);
    ::close(fd);
    return got;
}

// The manager's lock is held while the list of web sessions is read, so its length is not taken
// while the list is being changed.
size_t webSessions() {
    std::lock_guard<rt::Mutex> held(kestrin::lua::LuaManager::lock());
    return kestrin::lua::LuaManager::luaWebSessions()->length();
}

long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The most the process holds at once while it lives, sampled every millisecond: the kernel's own
// peak is not kept up to date when memory goes back through the allocator's trimming.
class PeakSampler {
public:
    PeakSampler()
        : start_(residentKb()), thread_([this] {
              while (!done_) {
                  peak_ = std::max(peak_.load(), residentKb());
                  std::this_thread::sleep_for(1ms);
              }
          }) {}
    ~PeakSampler() { stop(); }
    long stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        // With the start at 50000 KB and the highest sample at 120000 KB this gives 70000.
        return peak_ - start_;  // KB more than at the start
    }

private:
    static long residentKb() {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        // statm gives sizes in pages and its second field is the resident count; with 4096-byte
        // pages each page adds 4 KB.
        return resident * (::sysconf(_SC_PAGESIZE) / 1024);
    }
    const long start_;
    std::atomic<long> peak_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class HostilePageClients : public ::testing::Test {
protected:
    void SetUp() override {
        // spin never ends and sleep runs 30 s, so only their client leaving can end them; endless
        // tries to write 1024 MB, and most writes 64 MB, exactly the 67108864-byte limit the tests
        // look for.
        folder.write("site/fine.lua", "Lib.Web.Response.writeString('fine')");
        folder.write("site/spin.lua", "while true do end");
        folder.write("site/sleep.lua", "Lib.Sys.sleep(30)");
        folder.write("site/endless.lua",
                     "local mb = string.rep('x', 1048576) for i = 1, 1024 do Lib.Web.Response.writeString(mb) end");
        folder.write("site/most.lua",
                     "local mb = string.rep('x', 1048576) for i = 1, 64 do Lib.Web.Response.writeString(mb) end");
        port = nettest::freePort();
        under.run("Lib.WebServer.start('127.0.0.1', " + std::to_string(port) + ", '" + folder.path("site") + "')");
        // The server starts from the session's script, so the fixture waits until it can be found
        // and reports a bound port.
        testsupport::waitUntil([&] { return server() && server()->boundPort(); }, 5s, "the server to listen");
        ASSERT_TRUE(server() && server()->boundPort());
    }
    void TearDown() override { kestrin::net::WebServer::stop("127.0.0.1", port); }
    rt::Ref<kestrin::net::WebServer> server() {
        return kestrin::net::WebServer::getServer(rt::String("127.0.0.1"), port);
    }
    bool sessionsEndWithin(std::chrono::milliseconds within) {
        return testsupport::waitUntil([] { return webSessions() == 0; }, within, "the page sessions to end");
    }

    apitest::TempProject folder;
    apitest::SessionUnderTest under;
    int port = 0;
};

}  // namespace

TEST_F(HostilePageClients, AClientThatLeavesStopsItsPageAndItsSessionEnds) {
    for (const char* page : {"/spin.lua", "/sleep.lua"}) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        sendAll(fd, std::string("GET ") + page + " HTTP/1.1\r\nHost: x\r\n\r\n");
        // Waiting until the page's session exists makes the close below happen while the page is
        // running.
        ASSERT_TRUE(testsupport::waitUntil([] { return webSessions() == 1; }, 10s, page)) << "the page runs";
        ::close(fd);
        EXPECT_TRUE(sessionsEndWithin(2s)) << page << ": its session ends with its client";
        const auto asked = Clock::now();
        EXPECT_NE(get(port, "/fine.lua").find("\r\n\r\nfine"), std::string::npos) << page;
        // The next client must be answered within 2 s of asking, not only eventually.
        EXPECT_LT(Clock::now() - asked, 2s) << page;
    }
}

TEST_F(HostilePageClients, APageWritingWithoutEndToAClientThatDoesNotReadFailsAtItsLimit) {
    const long peakBefore = peakResidentKb();
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    sendAll(fd, "GET /endless.lua HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // During this second the page keeps writing while nothing is read, so its answer can only
    // build up in the server.
    std::this_thread::sleep_for(1s);  // not reading meanwhile
    const std::string got = readAll(fd, 3000ms);
    ::close(fd);
    EXPECT_EQ(got.rfind("HTTP/1.1 500", 0), 0u) << got.substr(0, 200);
    // 67108864 bytes is 64 MB, so the 1 GB page stops after its 64th write.
    EXPECT_NE(got.find("limit of 67108864 bytes"), std::string::npos) << got.substr(0, 400);
    // The page meant 1 GB; the server held at most its limit (and a copy of it while sending).
    EXPECT_LT(peakResidentKb() - peakBefore, 400 * 1024 * testsupport::kSanitizerMemoryFactor);
    EXPECT_NE(get(port, "/fine.lua").find("\r\n\r\nfine"), std::string::npos);
}

TEST_F(HostilePageClients, APageAsLargeAsAllowedIsHeldOnceForAClientThatDoesNotRead) {
    PeakSampler peak;
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    sendAll(fd, "GET /most.lua HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // The pause lets the page's session start before the wait for no sessions, which would
    // otherwise succeed at once.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(sessionsEndWithin(10s)) << "the page has run; its answer waits for the client";
    const long held = peak.stop();
    std::cout << "peak while a 64 MB page waits for its client: " << held / 1024 << " MB more\n";
    // With a 64 MB page, a bound of 100 MB allows one copy but not two.
    EXPECT_LT(held, 100 * 1024 * testsupport::kSanitizerMemoryFactor)
        << "the page's 64 MB are held once, not copied to be sent";
    const std::string got = readAll(fd, 20000ms);  // ends with the answer
    ::close(fd);
    EXPECT_EQ(got.rfind("HTTP/1.1 200", 0), 0u) << got.substr(0, 200);
    EXPECT_NE(got.find("Content-Length: 67108864\r\n"), std::string::npos);
    const size_t body = got.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    // The body is everything after the blank line, so the 4 bytes of "\r\n\r\n" are left out; 64
    // << 20 is 67108864, matching Content-Length.
    EXPECT_EQ(got.size() - body - 4, size_t(64) << 20) << "all of it arrives";
}

TEST_F(HostilePageClients, PipelinedPagesToAClientThatDoesNotReadStopOnceAPagesWorthWaits) {
    PeakSampler peak;
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    std::string eight;
    for (int i = 0; i < 8; ++i)
        eight += "GET /most.lua HTTP/1.1\r\nHost: x\r\n" + std::string(i == 7 ? "Connection: close\r\n" : "") + "\r\n";
    sendAll(fd, eight);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(sessionsEndWithin(20s));
    // Up to 200 waits of 5 ms, about 1 s, give a later pipelined page the chance to start before
    // the second wait for it to end.
    for (int i = 0; i < 200 && webSessions() == 0; ++i) std::this_thread::sleep_for(5ms);  // a later page may start
    ASSERT_TRUE(sessionsEndWithin(20s));
    const long held = peak.stop();
    std::cout << "peak while eight pipelined 64 MB pages wait for their client: " << held / 1024 << " MB more\n";
    // 200 MB allows for about one page's worth waiting and one more being made, not eight pages of
    // 64 MB.
    EXPECT_LT(held, 200 * 1024 * testsupport::kSanitizerMemoryFactor)
        << "no page is made while a page's worth waits unsent";
    EXPECT_NE(get(port, "/fine.lua").find("\r\n\r\nfine"), std::string::npos) << "others are served meanwhile";
    const std::string got = readAll(fd, 20000ms);  // ends with the last answer
    ::close(fd);
    EXPECT_EQ(got.rfind("HTTP/1.1 200", 0), 0u) << got.substr(0, 200);
    EXPECT_NE(got.find("HTTP/1.1 503"), std::string::npos) << "the later ones are refused";
    EXPECT_NE(got.find("Earlier answers wait for the client"), std::string::npos);
}

TEST_F(HostilePageClients, AThousandClientsHoldingPageRequestsOpenDelayNobody) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // 1000 held clients plus the server's side of each connection live in this one process, so the
    // soft limit is raised to the hard one and smaller hard limits skip the test.
    if (limit.rlim_max < 2500) GTEST_SKIP() << "the descriptor limit is below 2500";
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    // Half leave their request's head unfinished; half ask for a page and never read the answer.
    std::vector<int> held;
    for (int i = 0; i < 1000; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0) << i;
        // Odd clients send a head without its closing blank line; even ones send a whole request
        // and never read the answer.
        sendAll(fd, i % 2 ? "GET /fine.lua HTTP/1.1\r\nHost: x\r\n" : "GET /fine.lua HTTP/1.1\r\nHost: x\r\n\r\n");
        held.push_back(fd);
    }
    const auto asked = Clock::now();
    EXPECT_NE(get(port, "/fine.lua").find("\r\n\r\nfine"), std::string::npos);
    EXPECT_LT(Clock::now() - asked, 3s);
    for (int fd : held) ::close(fd);
    EXPECT_TRUE(sessionsEndWithin(3s));
}

TEST_F(HostilePageClients, ADeclaredBodyOfTenGigabytesIsRefusedAtOnce) {
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    const auto asked = Clock::now();
    // 10737418240 is 10 × 1024³; the few body bytes sent check that the server answers without
    // waiting for the rest.
    sendAll(fd, "POST /fine.lua HTTP/1.1\r\nHost: x\r\nContent-Length: 10737418240\r\n\r\nsome of it");
    const std::string got = readAll(fd, 3000ms);  // ends when the server closes
    ::close(fd);
    EXPECT_EQ(got.rfind("HTTP/1.1 413", 0), 0u) << got;
    EXPECT_LT(Clock::now() - asked, 2s);
    // 413 must come before any page starts, so no web session exists.
    EXPECT_EQ(webSessions(), 0u) << "no page ran for it";
}
