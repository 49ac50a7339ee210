#pragma once
// One connection of the socket server: its socket, read buffer, send queue, deadlines, messages
// with the worker and its phase. Owned by the socket thread that watches it; its socket's
// `custom` field holds it too, for the threads that only have the socket.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "net/ConnectionOutput.hpp"
#include "net/ConnectionPhase.hpp"
#include "net/SharedAllowance.hpp"
#include "runtime/io/Bytes.hpp"
#include "runtime/net/Socket.hpp"

namespace kestrin::net {

using Clock = std::chrono::steady_clock;

inline Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

struct SocketThreadRecord;

class ServerConnection : public rt::Object {
public:
    // `buffers`: what all connections' read buffers may hold past their first `size` bytes.
    ServerConnection(SocketThreadRecord* thread, rt::Ref<rt::Socket> socket, int size, rt::Ref<ConnectionOutput> output,
                     std::shared_ptr<SharedAllowance> buffers);
    ~ServerConnection() override;

    // The connection a socket of a server stands for; null for any other socket.
    static ServerConnection* of(const rt::Ref<rt::Socket>& socket) {
        return socket ? socket->custom().as<ServerConnection>() : nullptr;
    }

    ConnectionPhase phase() const { return phase_.load(); }
    // Moves to `to` when the phase table allows it (false otherwise). Leaving reading ends the
    // wait for an incomplete message; closing the input drops what is buffered.
    bool moveTo(ConnectionPhase to);
    // Whether the thread should read the connection now: not while its answers wait for the peer
    // or the worker already has as many of its messages as it may.
    bool wantsInput(int maxInFlight) const;
    // Nothing buffered, queued or with the worker: a connection that may be idle.
    bool quiet() const;
    // When the first byte of the incomplete message at the front of the buffer came, or nothing;
    // kept in step with its thread's count of such connections.
    void setHeadStart(std::optional<Clock::time_point> since);
    const std::optional<Clock::time_point>& headStart() const { return headStart_; }

    // A read buffer of `size` bytes keeping what the current one holds; false when the server's
    // buffers may not grow by that much.
    bool growBuffer(int size);
    // Back to the first buffer once the grown one holds nothing.
    void shrinkEmptyBuffer();

    SocketThreadRecord* const thread;
    const rt::Ref<rt::Socket> socket;
    int bufpos = 0;  // buffered bytes not yet cut, at the start of buf
    rt::Ref<rt::Bytes> buf;
    rt::Dynamic client;
    const rt::Ref<ConnectionOutput> output;
    Clock::time_point lastActive = Clock::now();
    std::atomic<int> inFlight{0};  // messages queued to the worker, not yet handled
    Clock::time_point lingerUntil;  // when lingering: the moment it is dropped at the latest

private:
    std::atomic<ConnectionPhase> phase_{ConnectionPhase::reading};
    std::optional<Clock::time_point> headStart_;
    const int firstSize_;
    const std::shared_ptr<SharedAllowance> buffers_;
    size_t drawn_ = 0;  // of buffers_, for buf past its first size
};

}  // namespace kestrin::net
