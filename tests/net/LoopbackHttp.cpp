#include "LoopbackHttp.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace nettest {

namespace {

using Clock = std::chrono::steady_clock;

// Clamping to 0 makes an expired deadline a zero-wait poll; a negative timeout would make poll
// wait forever.
int remainingMs(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Appends what one read brings; false at the end of the connection or the deadline.
bool readSome(int fd, std::string& into, Clock::time_point end, bool& closed) {
    pollfd p{fd, POLLIN, 0};
    // A timeout or poll error returns false without setting closed; only recv returning 0 or less
    // marks the connection as ended.
    if (::poll(&p, 1, remainingMs(end)) <= 0) return false;
    char buf[65536];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
        closed = true;
        return false;
    }
    into.append(buf, size_t(n));
    return true;
}

}  // namespace

int connectLoopback(int port, bool nonBlocking) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A non-blocking connect usually reports EINPROGRESS, and the descriptor is returned while
    // still connecting.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. On an error or a zero-byte send,
        // the unsent rest is dropped.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(size_t(n));
    }
}

Answer readAnswer(int fd, double seconds, bool thenEnd) {
    Answer a;
    // One deadline covers the head, the body and the thenEnd wait together.
    const auto end = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    std::string got;
    size_t headEnd;
    while ((headEnd = got.find("\r\n\r\n")) == std::string::npos)
        if (!readSome(fd, got, end, a.closed)) return a;
    // The head keeps the last header's CR LF but not the blank line.
    a.head = got.substr(0, headEnd + 2);
    size_t length = 0;
    if (size_t at = a.head.find("Content-Length: "); at != std::string::npos)
        length = std::strtoul(a.head.c_str() + at + 16, nullptr, 10);
    got.erase(0, headEnd + 4);
    while (got.size() < length)
        if (!readSome(fd, got, end, a.closed)) return a;
    a.body = got.substr(0, length);
    // Offset 9 skips "HTTP/1.1 ". The status is only set once the whole body has arrived, so 0
    // marks an incomplete answer.
    a.status = std::atoi(a.head.c_str() + 9);
    if (thenEnd) {
        std::string more;
        // Extra bytes are read and thrown away until the peer closes or the deadline passes.
        while (!a.closed && readSome(fd, more, end, a.closed)) {}
    }
    return a;
}

Probe probe(int port, const std::string& path, double limit) {
    const auto start = Clock::now();
    Probe p;
    int fd = connectLoopback(port);
    if (fd < 0) return p;
    sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    p.status = readAnswer(fd, limit).status;
    // The time is measured even when no answer came, so a timeout shows as about `limit` seconds
    // with status 0.
    p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return p;
}

}  // namespace nettest
