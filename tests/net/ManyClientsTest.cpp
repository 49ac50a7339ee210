// Five thousand keep-alive clients at once are all answered, twice each on the same connection.
#include <gtest/gtest.h>

#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "LoopbackHttp.hpp"
#include "ServedFolder.hpp"

using nettest::ServedFolder;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 5000;
constexpr int kRounds = 2;
// A keep-alive request, since HTTP/1.1 keeps connections open by default.
const std::string kAsk = "GET /small.txt HTTP/1.1\r\nHost: x\r\n\r\n";

// connected turns true once the non-blocking connect succeeds; got holds received bytes not yet
// parsed into whole answers.
struct Client {
    int fd = -1;
    bool connected = false;
    int answered = 0;
    std::string got;
};

// Takes whole answers off the front of c.got; false when one is not a 200.
bool takeAnswers(Client& c) {
    for (;;) {
        size_t end = c.got.find("\r\n\r\n");
        if (end == std::string::npos) return true;
        size_t at = c.got.find("Content-Length: ");
        // The length must appear inside the current answer's head; a missing header counts as a
        // wrong answer.
        if (at == std::string::npos || at > end) return false;
        // Head, blank line and body: for "small" that is end + 4 + 5.
        size_t total = end + 4 + std::strtoul(c.got.c_str() + at + 16, nullptr, 10);
        if (c.got.size() < total) return true;
        // The status is checked only once the whole answer is buffered.
        if (c.got.compare(0, 12, "HTTP/1.1 200") != 0) return false;
        c.got.erase(0, total);
        ++c.answered;
    }
}

}  // namespace

TEST(ManyClients, FiveThousandKeepAliveClientsAreAllAnswered) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // This reserves two descriptors per client plus 200 spare. Below that hard limit the test is
    // skipped instead of failing; otherwise the soft limit is raised to the hard one.
    if (limit.rlim_max < 2 * kClients + 200) GTEST_SKIP() << "the descriptor limit is below " << 2 * kClients + 200;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);

    ServedFolder site([](std::filesystem::path& dir) { ServedFolder::write(dir / "small.txt", "small"); });
    std::vector<Client> clients(kClients);
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < kClients; ++i) {
        clients[i].fd = nettest::connectLoopback(site.port, true);
        ASSERT_GE(clients[i].fd, 0) << "client " << i;
        // The event data carries the client index so each event maps back to its client. EPOLLOUT
        // reports when the connect finishes.
        epoll_event e{EPOLLOUT | EPOLLIN, {.u32 = uint32_t(i)}};
        ::epoll_ctl(poller, EPOLL_CTL_ADD, clients[i].fd, &e);
    }
    int refused = 0, wrong = 0, done = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::vector<epoll_event> events(512);
    while (done < kClients && Clock::now() < deadline) {
        int n = ::epoll_wait(poller, events.data(), int(events.size()), 200);
        for (int k = 0; k < n; ++k) {
            Client& c = clients[events[k].data.u32];
            if (!c.connected && (events[k].events & EPOLLOUT)) {
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if (error) {
                    ++refused;
                    ++done;
                    ::epoll_ctl(poller, EPOLL_CTL_DEL, c.fd, nullptr);
                    continue;
                }
                c.connected = true;
                // After connecting, only readability is watched, so an always-writable socket
                // stops waking the loop.
                epoll_event e{EPOLLIN, {.u32 = events[k].data.u32}};
                ::epoll_ctl(poller, EPOLL_CTL_MOD, c.fd, &e);
                nettest::sendAll(c.fd, kAsk);
            }
            // HUP and ERR also lead to a recv, which then returns 0 or less and is skipped.
            if (!(events[k].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) || !c.connected) continue;
            char buf[4096];
            // One read per event; level-triggered epoll reports any data left on the next wait.
            ssize_t got = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
            if (got <= 0) continue;
            c.got.append(buf, size_t(got));
            const int before = c.answered;
            if (!takeAnswers(c)) {
                ++wrong;
                ++done;
                ::epoll_ctl(poller, EPOLL_CTL_DEL, c.fd, nullptr);
            } else if (c.answered == kRounds) {
                ++done;
            } else if (c.answered > before) {
                // A new request goes out only when this read completed another answer, so requests
                // never pile up.
                nettest::sendAll(c.fd, kAsk);  // again on the same connection
            }
        }
    }
    int answered = 0;
    for (Client& c : clients) {
        // Only clients with both answers count; refused and wrong ones show in the failure
        // message.
        answered += c.answered == kRounds;
        ::close(c.fd);
    }
    ::close(poller);
    EXPECT_EQ(answered, kClients) << refused << " refused, " << wrong << " wrong answers";
}
