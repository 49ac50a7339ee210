#pragma once
// What one socket thread waits on, as an epoll set: each socket is registered once and its
// events changed only when they change, so a wait costs what is ready, not what is watched.
// A registered socket is held (a SocketDescriptor use), so a close elsewhere only shuts it down
// and its number cannot be reused while it is in the set.
#include <sys/epoll.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "runtime/net/Socket.hpp"

namespace kestrin::net {

class ServerConnection;

class ThreadPollSet {
public:
    // `wakeFd` is watched for input for as long as the set lives; its events carry no socket.
    explicit ThreadPollSet(int wakeFd);
    ~ThreadPollSet();
    ThreadPollSet(const ThreadPollSet&) = delete;
    ThreadPollSet& operator=(const ThreadPollSet&) = delete;

    // EPOLLIN and EPOLLOUT; errors and hang-ups are reported whatever is asked. `connection`,
    // given when the socket is first watched, is what its events name (null: the socket alone).
    void watch(rt::Socket& socket, uint32_t events, ServerConnection* connection = nullptr);
    void forget(rt::Socket& socket);
    // The ready sockets with their events, waiting up to `timeoutMs` (negative: without limit)
    // for the first; valid until the set next changes.
    const std::vector<epoll_event>& wait(int timeoutMs);

    static bool isWake(const epoll_event& e) { return e.data.ptr == nullptr; }
    static rt::Socket* socketOf(const epoll_event& e) { return static_cast<Entry*>(e.data.ptr)->socket; }
    static ServerConnection* connectionOf(const epoll_event& e) { return static_cast<Entry*>(e.data.ptr)->connection; }

private:
    struct Entry {  // its address is the event's data: map nodes stay where they are
        rt::net::SocketDescriptor::Use held;
        uint32_t events = 0;
        rt::Socket* socket = nullptr;
        ServerConnection* connection = nullptr;
    };
    const int fd_;
    std::unordered_map<rt::Socket*, Entry> entries_;
    std::vector<epoll_event> ready_;
};

}  // namespace kestrin::net
