#pragma once
// Ownership of one socket descriptor shared between threads. The descriptor is always
// non-blocking; blocking behaviour and time limits are made with poll() here, so a thread that
// waits on it can be woken by close() from another thread, and the number is never closed (and
// so never reused) while some thread still works with it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace rt::net {

enum class IoStatus { Done, Eof, WouldBlock, TimedOut, Closed, Failed };

struct IoResult {
    IoStatus status = IoStatus::Done;
    size_t count = 0;  // bytes moved when Done
    int error = 0;  // errno when Failed
};

class SocketDescriptor {
public:
    SocketDescriptor() = default;
    explicit SocketDescriptor(int adoptedFd);
    ~SocketDescriptor();
    SocketDescriptor(const SocketDescriptor&) = delete;
    SocketDescriptor& operator=(const SocketDescriptor&) = delete;

    // Makes a new TCP socket unless one is open; returns 0 or the errno of the failure.
    int open();
    bool isOpen();
    // Releases the descriptor: at once when no thread uses it, otherwise the threads using it are
    // woken (shutdown plus the wake signal) and the last of them closes it. Repeating is harmless.
    void close();
    // Failures (not connected, already shut down) are ignored.
    void shutdown(bool read, bool write);
    // Waits until no thread works with the descriptor (a shutdown has woken them), at most until
    // `deadline`; true when none does. A plain wait: it does not end with a stop.
    bool waitUnused(std::chrono::steady_clock::time_point deadline);

    // Keeps the descriptor number valid while it lives; fd() is -1 when nothing is open.
    class Use {
    public:
        Use() = default;
        Use(Use&& other) noexcept : owner_(other.owner_), fd_(other.fd_) {
            other.owner_ = nullptr;
            other.fd_ = -1;
        }
        Use& operator=(Use&& other) noexcept;
        ~Use() { release(); }
        int fd() const { return fd_; }
        explicit operator bool() const { return fd_ >= 0; }

    private:
        friend class SocketDescriptor;
        Use(SocketDescriptor* owner, int fd) : owner_(owner), fd_(fd) {}
        void release();
        SocketDescriptor* owner_ = nullptr;
        int fd_ = -1;
    };
    Use use();

    enum class Wait { Ready, TimedOut, Closed };
    // Waits for `events` (POLLIN, POLLOUT) on a held descriptor; timeoutMs < 0 waits without limit.
    Wait wait(const Use& held, short events, int timeoutMs);

    // One recv or send; when blocking, waits (each wait bounded by timeoutMs) until it can move
    // at least one byte.
    IoResult receive(void* buffer, size_t length, bool blocking, int timeoutMs);
    IoResult send(const void* buffer, size_t length, bool blocking, int timeoutMs);

private:
    void releaseUse();
    void closeNowLocked();
    int wakeFdLocked();
    // Reads away the wake-up that a stop wrote, unless a close wrote it too.
    void takeStopWake(int wakeFd);

    std::mutex lock_;
    std::condition_variable unused_;  // the last user released it
    int fd_ = -1;
    int wakeFd_ = -1;
    int users_ = 0;
    bool closing_ = false;
};

}  // namespace rt::net
