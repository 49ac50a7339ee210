/*
 * Runs one socket thread's epoll set. Each registered socket has an Entry in entries_ whose
 * address is the epoll data, and the Entry holds a descriptor use while the socket is in the set.
 * wait() reports what is ready.
 */
#include "net/ThreadPollSet.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/core/Error.hpp"

namespace kestrin::net {

namespace {
[[noreturn]] void fail(const char* what) {
    rt::throwError(rt::String(std::string("Socket poll ") + what + " failed: " + strerror(errno)));
}
}  // namespace

// The wake-up is registered with null data, which is how isWake tells it apart. On a failed
// registration fd_ is closed here, since the destructor does not run for a constructor that
// throws.
ThreadPollSet::ThreadPollSet(int wakeFd) : fd_(::epoll_create1(EPOLL_CLOEXEC)) {
    if (fd_ < 0) fail("set");
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.ptr = nullptr;
    if (::epoll_ctl(fd_, EPOLL_CTL_ADD, wakeFd, &e) != 0) {
        ::close(fd_);
        fail("set");
    }
}

ThreadPollSet::~ThreadPollSet() { ::close(fd_); }

void ThreadPollSet::watch(rt::Socket& socket, uint32_t events, ServerConnection* connection) {
    auto found = entries_.find(&socket);
    // Asking again for the same events makes no system call.
    if (found != entries_.end() && found->second.events == events) return;
    epoll_event e{};
    e.events = events;
    if (found != entries_.end()) {
        e.data.ptr = &found->second;
        if (::epoll_ctl(fd_, EPOLL_CTL_MOD, found->second.held.fd(), &e) != 0) fail("change");
        found->second.events = events;
        return;
    }
    Entry entry{socket.descriptor().use(), events, &socket, connection};
    // No use can be taken, so the socket is never registered and no entry is kept.
    if (!entry.held) return;  // closed already: its end is seen where it is read
    Entry& added = entries_.emplace(&socket, std::move(entry)).first->second;
    e.data.ptr = &added;
    if (::epoll_ctl(fd_, EPOLL_CTL_ADD, added.held.fd(), &e) != 0) {
        // A failed add leaves no entry, so every entry in the map is one that epoll knows.
        entries_.erase(&socket);
        fail("add");
    }
}

void ThreadPollSet::forget(rt::Socket& socket) {
    auto found = entries_.find(&socket);
    if (found == entries_.end()) return;
    ::epoll_ctl(fd_, EPOLL_CTL_DEL, found->second.held.fd(), nullptr);
    entries_.erase(found);  // releases the descriptor: a close waiting for it happens now
}

const std::vector<epoll_event>& ThreadPollSet::wait(int timeoutMs) {
    // One slot per entry plus one for the wake-up, so a single wait can report everything at once.
    ready_.resize(entries_.size() + 1);
    const int n = ::epoll_wait(fd_, ready_.data(), int(ready_.size()), timeoutMs);
    if (n < 0 && errno != EINTR) fail("wait");
    // An interrupted wait (EINTR) returns an empty list rather than throwing.
    ready_.resize(size_t(n < 0 ? 0 : n));
    return ready_;
}

}  // namespace kestrin::net
