#include "runtime/net/SocketSet.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>

#include "runtime/core/Blocking.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/net/NetErrors.hpp"
#include "runtime/net/Socket.hpp"

namespace rt::net {

namespace {

// What the stop of a VM this thread released writes to end its poll. A thread waits in one
// poll at a time, so one descriptor a thread serves every wait, and goes with the thread.
class StopWake {
public:
    StopWake() = default;
    StopWake(const StopWake&) = delete;
    StopWake& operator=(const StopWake&) = delete;
    ~StopWake() {
        if (fd_ >= 0) ::close(fd_);
    }
    // -1 when no descriptor could be made: the wait then ends only by its sockets or time.
    int fd() {
        if (fd_ < 0) fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return fd_;
    }
    void drain() const {
        uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(fd_, &count, sizeof count);
    }

private:
    int fd_ = -1;
};

thread_local StopWake stopWake;

}  // namespace

std::vector<SocketReadiness> waitForSockets(const std::vector<SocketWatch>& watches, int timeoutMs) {
    std::vector<SocketDescriptor::Use> held;
    std::vector<pollfd> fds;
    std::vector<SocketReadiness> ready(watches.size());
    held.reserve(watches.size());
    fds.reserve(watches.size());
    bool anyBuffered = false;
    for (size_t i = 0; i < watches.size(); ++i) {
        const SocketWatch& w = watches[i];
        held.push_back(w.socket->descriptor().use());
        short events = short((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0) | (w.other ? POLLPRI : 0));
        fds.push_back({held.back().fd(), events, 0});  // poll skips a closed socket's -1
        if (w.read && w.socket->hasBufferedInput()) {
            ready[i].read = true;
            anyBuffered = true;
        }
    }
    const int wake = stopWake.fd();
    if (wake >= 0) fds.push_back({wake, POLLIN, 0});  // last, after the sockets
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int n;
    for (;;) {
        int remaining = anyBuffered ? 0 : -1;
        if (!anyBuffered && timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            remaining = left > 0 ? int(left) : 0;
        }
        {
            std::optional<BlockingRegion> region;
            if (wake >= 0) region.emplace(wake);  // the stop of a VM released here ends the wait
            else region.emplace();
            n = ::poll(fds.data(), fds.size(), remaining);
            if (region->stopped()) {
                stopWake.drain();
                region->throwIfStopped();
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n > 0 && wake >= 0 && fds.back().revents) {
            // A wake-up that came after an earlier wait had ended: not for this one.
            stopWake.drain();
            fds.back().revents = 0;
            if (--n == 0) continue;
        }
        break;
    }
    if (n < 0) io::throwCustom(Dynamic(systemErrorText(errno)));
    for (size_t i = 0; i < watches.size(); ++i) {
        short r = fds[i].revents;
        // A peer that is gone or a failed socket counts as ready: the next read or write reports it.
        bool broken = (r & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        ready[i].read = ready[i].read || (watches[i].read && ((r & POLLIN) || broken));
        ready[i].write = watches[i].write && ((r & POLLOUT) || broken);
        ready[i].other = watches[i].other && (r & POLLPRI);
    }
    return ready;
}

std::vector<Socket*> socketsOf(const Ref<Array>& list, const char* what) {
    std::vector<Socket*> out;
    if (!list) return out;
    for (const Dynamic& item : list->items()) {
        Socket* s = item.as<Socket>();
        if (!s) throwError(String("Invalid socket in ") + what + ": " + toString(item));
        out.push_back(s);
    }
    return out;
}

int pollTimeoutMillis(const Dynamic& seconds) {
    if (seconds.isNull()) return -1;
    // As the kit's timers refuse a delay below zero: a number never means "no limit", which
    // a NaN or a negative one made of a wait that never ended.
    const double s = seconds.asFloat();
    if (!(s >= 0))
        throwError(String("Invalid timeout ") + toString(seconds) +
                   ": seconds, zero or more, or null to wait without limit");
    return timeoutToMillis(s);
}

}  // namespace rt::net
