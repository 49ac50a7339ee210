#include "runtime/net/SocketSet.hpp"

#include <poll.h>

#include <cerrno>
#include <chrono>

#include "runtime/core/Blocking.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/net/NetErrors.hpp"
#include "runtime/net/Socket.hpp"

namespace rt::net {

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
            BlockingRegion region;
            n = ::poll(fds.data(), fds.size(), remaining);
        }
        if (n >= 0 || errno != EINTR) break;
    }
    if (n < 0) io::throwCustom(Dynamic(systemErrorText(errno)));
    for (size_t i = 0; i < fds.size(); ++i) {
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
    return timeoutToMillis(seconds.asFloat());
}

}  // namespace rt::net
