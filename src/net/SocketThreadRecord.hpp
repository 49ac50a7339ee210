#pragma once
// The socket server's record of one socket thread: its connections, inbox and wake-up. Used by
// ThreadSocketServer only.
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "net/ServerConnection.hpp"
#include "net/ThreadPollSet.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/net/Socket.hpp"

namespace kestrin::net {

// What wakes a socket thread's poll: new messages, or output or room left for it. Any thread may
// ring it; the send queues of the thread's connections keep it as long as they live.
class ThreadWake {
public:
    ThreadWake() : fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (fd < 0) rt::throwError(rt::String("Could not create socket thread wake-up"));
    }
    ~ThreadWake() { ::close(fd); }
    void ring() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
    }
    void clear() {
        uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(fd, &count, sizeof count);
    }
    const int fd;
};

// One socket thread: the connections it watches, its inbox and the event that wakes its poll.
struct SocketThreadRecord {
    enum class Kind { add, remove, stop, addEvicting, linger };
    struct Message {
        rt::Ref<ServerConnection> connection;  // to add or remove
        rt::Ref<rt::Socket> refused;  // to linger
        Kind kind = Kind::stop;
    };

    explicit SocketThreadRecord(int id) : id(id), wake(std::make_shared<ThreadWake>()), polls(wake->fd) {}

    void send(Message m) {
        {
            std::lock_guard<std::mutex> g(inboxLock);
            inbox.push_back(std::move(m));
        }
        wake->ring();
    }
    // `woken`: the poll saw the wake-up rung (a message always rings it, so without it there is
    // none to take).
    std::vector<Message> takeMessages(bool woken) {
        if (!woken) return {};
        wake->clear();
        std::lock_guard<std::mutex> g(inboxLock);
        std::vector<Message> out;
        out.swap(inbox);
        return out;
    }

    const int id;
    const std::shared_ptr<ThreadWake> wake;
    ThreadPollSet polls;  // the connections and lingering sockets, and the wake-up
    std::vector<rt::Ref<ServerConnection>> connections;  // touched by this thread only
    struct Pass {  // one poll pass's lists, kept for the next pass so a pass allocates nothing
        std::vector<rt::Ref<ServerConnection>> readable, writable;
        std::vector<rt::Ref<rt::Socket>> drained;  // lingering sockets with input
        void clear() {
            readable.clear();
            writable.clear();
            drained.clear();
        }
    } pass;
    // Refused connections whose answer is on its way: their input is drained until the peer
    // closes or the time is up. Not counted as connections.
    std::deque<std::pair<rt::Ref<rt::Socket>, Clock::time_point>> lingering;
    std::atomic<int> count{0};  // connections given to this thread and not yet removed
    std::atomic<int> incompleteHeads{0};  // of them, those with part of a message buffered
    // When the one silent longest of those with nothing buffered, queued or waiting last spoke, as
    // of the last poll pass; the largest value without one.
    std::atomic<Clock::rep> oldestIdle{std::numeric_limits<Clock::rep>::max()};
    std::mutex inboxLock;
    std::vector<Message> inbox;
};

constexpr size_t kMostLingering = 256;  // refused connections one thread drains at a time

}  // namespace kestrin::net
