#include "runtime/net/SocketDescriptor.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>

#include "runtime/core/Blocking.hpp"

namespace rt::net {

namespace {

// Our own sends say MSG_NOSIGNAL, but a file sent with sendfile cannot: once the process has a
// socket, a peer that went away gives EPIPE there too instead of ending the process. A handler
// someone else installed is left alone.
void ignoreBrokenPipes() {
    static const bool ignored = [] {
        struct sigaction current {};
        return sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
               signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    }();
    (void)ignored;
}

}  // namespace

SocketDescriptor::SocketDescriptor(int adoptedFd) : fd_(adoptedFd) { ignoreBrokenPipes(); }

SocketDescriptor::~SocketDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

int SocketDescriptor::open() {
    std::lock_guard<std::mutex> g(lock_);
    if (closing_) return EBADF;  // still held by a thread that is being woken
    if (fd_ >= 0) return 0;
    ignoreBrokenPipes();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    fd_ = fd;
    return 0;
}

bool SocketDescriptor::isOpen() {
    std::lock_guard<std::mutex> g(lock_);
    return fd_ >= 0 && !closing_;
}

void SocketDescriptor::close() {
    std::lock_guard<std::mutex> g(lock_);
    if (fd_ < 0 || closing_) return;
    if (users_ == 0) {
        closeNowLocked();
        return;
    }
    // A plain close does not wake a thread blocked on the descriptor: shut it down (peers and
    // poll sets see the end) and signal the wake descriptor that our own waits watch.
    closing_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    if (wakeFd_ >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

void SocketDescriptor::shutdown(bool read, bool write) {
    if (!read && !write) return;
    Use held = use();
    if (!held) return;
    ::shutdown(held.fd(), read && write ? SHUT_RDWR : read ? SHUT_RD : SHUT_WR);
}

bool SocketDescriptor::waitUnused(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> g(lock_);
    return unused_.wait_until(g, deadline, [this] { return users_ == 0; });
}

void SocketDescriptor::closeNowLocked() {
    if (fd_ >= 0) ::close(fd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    fd_ = wakeFd_ = -1;
    closing_ = false;
}

SocketDescriptor::Use SocketDescriptor::use() {
    std::lock_guard<std::mutex> g(lock_);
    if (fd_ < 0 || closing_) return Use();
    ++users_;
    return Use(this, fd_);
}

void SocketDescriptor::releaseUse() {
    std::lock_guard<std::mutex> g(lock_);
    if (--users_ > 0) return;
    if (closing_) closeNowLocked();
    unused_.notify_all();
}

SocketDescriptor::Use& SocketDescriptor::Use::operator=(Use&& other) noexcept {
    if (this != &other) {
        release();
        owner_ = other.owner_;
        fd_ = other.fd_;
        other.owner_ = nullptr;
        other.fd_ = -1;
    }
    return *this;
}

void SocketDescriptor::Use::release() {
    if (owner_) owner_->releaseUse();
    owner_ = nullptr;
    fd_ = -1;
}

int SocketDescriptor::wakeFdLocked() {
    if (wakeFd_ < 0) wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return wakeFd_;
}

void SocketDescriptor::takeStopWake(int wakeFd) {
    // The descriptor is shared with the close's wake-up, which must stay seen.
    std::lock_guard<std::mutex> g(lock_);
    if (closing_) return;
    uint64_t count;
    [[maybe_unused]] ssize_t n = ::read(wakeFd, &count, sizeof count);
}

SocketDescriptor::Wait SocketDescriptor::wait(const Use& held, short events, int timeoutMs) {
    int wakeFd;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (closing_ || !held) return Wait::Closed;
        wakeFd = wakeFdLocked();  // stays open while `held` keeps the descriptor
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    pollfd fds[2] = {{held.fd(), events, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        int remaining = -1;
        if (timeoutMs >= 0) {
            // Rounded up: a wait never ends before its time, which callers that keep deadlines rely on.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            remaining = left > 0 ? int(left) : 0;
        }
        int n;
        {
            std::optional<BlockingRegion> region;
            if (wakeFd >= 0) region.emplace(wakeFd);  // the stop of a VM released here ends the wait
            else region.emplace();
            n = ::poll(fds, wakeFd >= 0 ? 2 : 1, remaining);
            if (region->stopped()) {
                takeStopWake(wakeFd);
                region->throwIfStopped();
            }
        }
        if (n < 0 && errno == EINTR) continue;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (closing_) return Wait::Closed;
        }
        // Not closed: the wake-up of another thread's wait on this socket, stopped with its VM.
        if (n > 0 && fds[1].revents && !fds[0].revents) continue;
        if (n > 0) return Wait::Ready;
        if (n == 0) return Wait::TimedOut;
        return Wait::Ready;  // a poll error: let the next system call report it
    }
}

namespace {
IoResult fromWait(SocketDescriptor::Wait w) {
    return {w == SocketDescriptor::Wait::TimedOut ? IoStatus::TimedOut : IoStatus::Closed, 0, 0};
}
}  // namespace

IoResult SocketDescriptor::receive(void* buffer, size_t length, bool blocking, int timeoutMs) {
    Use held = use();
    if (!held) return {IoStatus::Closed, 0, 0};
    for (;;) {
        ssize_t n = ::recv(held.fd(), buffer, length, MSG_DONTWAIT);
        if (n > 0) return {IoStatus::Done, size_t(n), 0};
        if (n == 0) return {length == 0 ? IoStatus::Done : IoStatus::Eof, 0, 0};
        int err = errno;
        if (err == EINTR) continue;
        if (err != EAGAIN && err != EWOULDBLOCK) return {IoStatus::Failed, 0, err};
        if (!blocking) return {IoStatus::WouldBlock, 0, 0};
        Wait w = wait(held, POLLIN, timeoutMs);
        if (w != Wait::Ready) return fromWait(w);
    }
}

IoResult SocketDescriptor::send(const void* buffer, size_t length, bool blocking, int timeoutMs) {
    Use held = use();
    if (!held) return {IoStatus::Closed, 0, 0};
    for (;;) {
        ssize_t n = ::send(held.fd(), buffer, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return {IoStatus::Done, size_t(n), 0};
        int err = errno;
        if (err == EINTR) continue;
        if (err != EAGAIN && err != EWOULDBLOCK) return {IoStatus::Failed, 0, err};
        if (!blocking) return {IoStatus::WouldBlock, 0, 0};
        Wait w = wait(held, POLLOUT, timeoutMs);
        if (w != Wait::Ready) return fromWait(w);
    }
}

}  // namespace rt::net
