#pragma once
// The socket server's own records: one per socket thread (its connections, inbox and wake-up)
// and one per connection (its read buffer, send queue, deadlines and messages in flight). Used by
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

#include "net/ConnectionOutput.hpp"
#include "net/SharedAllowance.hpp"
#include "net/ThreadPollSet.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/Bytes.hpp"
#include "runtime/net/Socket.hpp"

namespace kestrin::net {

using Clock = std::chrono::steady_clock;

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
        rt::Ref<rt::Socket> s;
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
    std::vector<rt::Ref<rt::Socket>> socks;  // touched by this thread only
    struct Pass {  // one poll pass's lists, kept for the next pass
        std::vector<rt::Ref<rt::Socket>> readable, writable;
        std::vector<rt::Ref<rt::Socket>> drained;  // lingering sockets with input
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

// The state of one connection, kept in its socket's `custom` field.
class ClientInfos : public rt::Object {
public:
    // `buffers`: what all connections' read buffers may hold past their first `size` bytes.
    ClientInfos(SocketThreadRecord* thread, int size, rt::Ref<ConnectionOutput> output,
                std::shared_ptr<SharedAllowance> buffers)
        : thread(thread),
          buf(rt::make<rt::Bytes>(size_t(size))),
          output(std::move(output)),
          firstSize_(size),
          buffers_(std::move(buffers)) {}
    ~ClientInfos() override {
        if (buffers_) buffers_->giveBack(drawn_);
    }
    // A read buffer of `size` bytes keeping what the current one holds; false when the server's
    // buffers may not grow by that much.
    bool growBuffer(int size) {
        const size_t more = size_t(size - buf->length());
        if (buffers_ && !buffers_->draw(more)) return false;
        drawn_ += more;
        auto grown = rt::make<rt::Bytes>(size_t(size));
        grown->blit(0, *buf, 0, bufpos);
        buf = grown;
        return true;
    }
    // Back to the first buffer once the grown one holds nothing.
    void shrinkEmptyBuffer() {
        if (bufpos > 0 || buf->length() <= firstSize_) return;
        buf = rt::make<rt::Bytes>(size_t(firstSize_));
        if (buffers_) buffers_->giveBack(drawn_);
        drawn_ = 0;
    }

    SocketThreadRecord* thread;
    int bufpos = 0;
    rt::Ref<rt::Bytes> buf;
    rt::Dynamic client;
    rt::Ref<ConnectionOutput> output;
    Clock::time_point lastActive = Clock::now();
    std::optional<Clock::time_point> headStart;  // when the first byte of an incomplete message came
    std::atomic<int> inFlight{0};  // messages queued to the worker, not yet handled
    bool uncut = false;  // whole messages may wait in buf, held back
    bool inputClosed = false;  // after a last message: input is read and dropped
    std::atomic<bool> peerDone{false};  // the peer sent its end; answers still go out
    std::optional<Clock::time_point> lingerUntil;  // our side is shut: dropped at the peer's end or then

private:
    const int firstSize_;
    const std::shared_ptr<SharedAllowance> buffers_;
    size_t drawn_ = 0;  // of buffers_, for buf past its first size
};

inline ClientInfos* infosOf(const rt::Ref<rt::Socket>& socket) {
    return socket ? socket->custom.as<ClientInfos>() : nullptr;
}

inline Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace kestrin::net
