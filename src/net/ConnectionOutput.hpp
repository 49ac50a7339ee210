#pragma once
// Everything one connection still has to send, in order: bytes, and pieces of open files that go
// kernel to kernel. Writing never waits for the peer: what it does not take at once stays queued,
// and the connection's socket thread sends it as the peer makes room. A connection that ends drops
// what is left (and closes the files).
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "runtime/io/Stream.hpp"
#include "runtime/net/Socket.hpp"

namespace kestrin::net {

class SharedAllowance;

class ConnectionOutput : public rt::Output {
    RT_CLASS(ConnectionOutput)
public:
    using Clock = std::chrono::steady_clock;

    // A queue with no socket thread behind it (`attach` never called) sends what is left while
    // the writer waits, up to `detachedTimeoutSeconds` for each bit of room.
    explicit ConnectionOutput(rt::Ref<rt::Socket> socket, double detachedTimeoutSeconds = 10);
    ~ConnectionOutput() override;

    void writeByte(int c) override;
    int writeBytes(const rt::Bytes& s, int pos, int len) override;
    void writeData(const void* data, size_t length) override;
    // `first` then `second`, in one system call when the peer has room.
    void writeParts(std::string_view first, std::string_view second);
    // `head` then the pieces; what the peer does not take at once is queued without a copy.
    void writePieces(std::string_view head, std::vector<std::string> pieces);

    // Queues `length` bytes of `fd` from `offset`, after `before` (a head that goes out in the same
    // segment); the queue owns the descriptor from now on.
    void writeFile(int fd, size_t offset, size_t length, std::string_view before = {});
    // Ends the connection once everything queued so far has gone out.
    void closeWhenSent();

    // The bytes queued in memory are also counted into `total`, shared by a server's connections;
    // called before anything is written.
    void countInto(std::shared_ptr<SharedAllowance> total);

    // ---- for the connection's socket thread ----
    // `wake` is called (on the writer's thread) whenever something is left for the thread.
    void attach(std::function<void()> wake);
    enum class Flush { sent, blocked, failed };
    // Sends what the peer takes now.
    Flush sendQueued();
    bool pending() const { return pending_.load(std::memory_order_acquire); }
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    // Whether the connection is to end now: closeWhenSent was asked and nothing is left.
    bool readyToClose() const { return closeWhenSent_.load(std::memory_order_acquire) && !pending(); }
    bool closing() const { return closeWhenSent_.load(std::memory_order_acquire); }
    // When the peer last took a byte (or the queue last went from empty to full).
    Clock::time_point lastProgress();
    // Bytes queued in memory (file pieces not counted).
    size_t queuedBytes();
    // Drops what is left and refuses later writes.
    void discard();

private:
    struct Piece {
        std::string bytes;  // sent from `at` when fd < 0; a file piece's head, sent from `headAt`
        int fd = -1;
        size_t at = 0;  // next byte: of `bytes`, or the file offset
        size_t end = 0;  // file pieces: the offset after the last byte
        size_t headAt = 0;
        ~Piece();
        Piece() = default;
        Piece(Piece&& other) noexcept;
        Piece& operator=(Piece&&) = delete;
    };
    void append(Piece piece);
    void append(std::vector<Piece> pieces);
    // Sends the parts straight from the caller while the peer takes them, dropping what went
    // from the front of each; true when some is left.
    bool sendDirectLocked(std::span<std::string_view> parts);
    // Sends from the front of the queue until the peer takes no more; the lock is held.
    Flush flushLocked();
    void failLocked();
    void setQueuedLocked(size_t bytes);

    rt::Ref<rt::Socket> socket_;
    double detachedTimeoutSeconds_;
    std::mutex lock_;
    std::deque<Piece> queue_;
    size_t queuedBytes_ = 0;
    std::shared_ptr<SharedAllowance> total_;
    Clock::time_point lastProgress_ = Clock::now();
    std::function<void()> wake_;
    std::atomic<bool> pending_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> closeWhenSent_{false};
};

}  // namespace kestrin::net
