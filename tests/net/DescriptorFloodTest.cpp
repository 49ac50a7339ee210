// A page server whose process has run out of descriptors: each connection that comes is answered
// 503 and closed at once, the accepting thread does not spin on the failing accept, and the
// want is reported once, not once a connection. The server runs in a child process of its own,
// whose descriptors it may use up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttp.hpp"
#include "net/WebServer.hpp"
#include "support/NetTestSupport.hpp"

using namespace std::chrono_literals;

namespace {

// The server's process: serves on `port`, then takes every descriptor left and says so on `ready`.
[[noreturn]] void serveOutOfDescriptors(int port, int ready, int errors) {
    ::dup2(errors, 2);
    auto server = rt::make<kestrin::net::WebServer>(rt::String("127.0.0.1"), port, rt::String("/tmp"), rt::Dynamic());
    server->nthreads = 1;
    std::thread([server] { server->start(); }).detach();
    for (int i = 0; i < 2000 && !server->boundPort(); ++i) std::this_thread::sleep_for(2ms);
    while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {}
    (void)::write(ready, "r", 1);
    for (;;) ::pause();
}

}  // namespace

TEST(DescriptorFlood, AServerOutOfDescriptorsRefusesEachNewcomerAtOnceWithoutSpinning) {
    const int port = nettest::freePort();
    int ready[2], errors[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe2(errors, O_NONBLOCK), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) serveOutOfDescriptors(port, ready[1], errors[1]);
    ::close(ready[1]);
    ::close(errors[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the server started and took its descriptors";

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        const int fd = nettest::connectLoopback(port);
        ASSERT_GE(fd, 0);
        nettest::sendAll(fd, "GET /x HTTP/1.1\r\nHost: x\r\n\r\n");
        nettest::Answer a = nettest::readAnswer(fd, 1, true);
        EXPECT_TRUE(a.status == 503 || (a.status == 0 && a.closed)) << i << ": answered or closed, never left waiting\n"
                                                                    << a.head;
        ::close(fd);
    }
    // The point: a second of the server out of descriptors with nothing to do, in which a spinning
    // accept would spend the CPU time measured below; a flood's last connections wait in the
    // backlog meanwhile.
    std::this_thread::sleep_for(1s);
    const int waiting = nettest::connectLoopback(port);
    EXPECT_TRUE(nettest::readAnswer(waiting, 1.5, true).closed) << "a connection that asks nothing is let go too";
    ::close(waiting);

    std::string reported;
    char buf[4096];
    for (ssize_t n; (n = ::read(errors[0], buf, sizeof buf)) > 0;) reported.append(buf, size_t(n));
    size_t lines = 0;
    for (size_t at = reported.find("Out of descriptors"); at != std::string::npos;
         at = reported.find("Out of descriptors", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << reported;
    ::kill(child, SIGKILL);
    rusage spent{};
    ::wait4(child, nullptr, 0, &spent);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = double(spent.ru_utime.tv_sec + spent.ru_stime.tv_sec) +
                       double(spent.ru_utime.tv_usec + spent.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(cpu, 0.25 * seconds) << "the accepting thread waits, it does not spin";
    ::close(ready[0]);
    ::close(errors[0]);
}
