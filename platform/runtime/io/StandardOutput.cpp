#include "runtime/io/StandardOutput.hpp"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "runtime/core/Blocking.hpp"

namespace rt::io {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollMs = 20;

std::atomic<bool (*)()> endingTest{nullptr};

bool ending() {
    bool (*test)() = endingTest.load(std::memory_order_acquire);
    return test && test();
}

// Whose turn it is to write: one unit at a time, standard output and error alike, since both
// are often one pipe.
std::mutex turnLock;
std::condition_variable turnFree;
bool busy = false;

// The state of each descriptor, touched by the writer whose turn it is only.
struct Descriptor {
    bool stalled = false;  // a write was dropped while the end was coming, and none got through since
    bool cut = false;  // a unit was cut off after a part of it went out
};
Descriptor descriptors[3];

// False when the caller is stopped meanwhile, which ends its wait.
bool takeTurn() {
    {
        std::lock_guard<std::mutex> g(turnLock);
        if (!busy) return busy = true;
    }
    BlockingRegion region(turnLock, turnFree);
    std::unique_lock<std::mutex> g(turnLock);
    turnFree.wait(g, [&] { return !busy || region.stopped(); });
    if (busy) return false;
    return busy = true;
}

void giveTurn() {
    {
        std::lock_guard<std::mutex> g(turnLock);
        busy = false;
    }
    turnFree.notify_all();
}

// True once `fd` may take a piece without blocking, or has an error for the write to report.
// False when the caller was stopped, or the end is coming and the reader has taken nothing for
// kGiveUpMs (or took nothing before, `stalled`).
bool waitForRoom(int fd, Descriptor& state) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) != 0) return true;
    if (state.stalled && ending()) return false;
    std::mutex lock;
    std::condition_variable woken;
    BlockingRegion region(lock, woken);
    Clock::time_point endSeen{};
    bool endComing = false;
    for (;;) {
        if (region.stopped()) return false;
        const int n = ::poll(&p, 1, kPollMs);
        if (n > 0 || (n < 0 && errno != EINTR)) return true;
        if (!ending()) continue;
        const Clock::time_point now = Clock::now();
        if (!endComing) {
            endComing = true;
            endSeen = now;
        } else if (now - endSeen >= std::chrono::milliseconds(StandardOutput::kGiveUpMs)) {
            state.stalled = true;
            return false;
        }
    }
}

// Every byte of `text`, or false when a wait gave up or the descriptor failed; `wrote` tells
// whether any byte went out.
bool writePieces(int fd, Descriptor& state, std::string_view text, bool& wrote) {
    while (!text.empty()) {
        if (!waitForRoom(fd, state)) return false;
        const ssize_t n = ::write(fd, text.data(), std::min<size_t>(text.size(), PIPE_BUF));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        state.stalled = false;
        wrote = wrote || n > 0;
        text.remove_prefix(size_t(n));
    }
    return true;
}

void writeUnit(int fd, std::string_view text) {
    Descriptor& state = descriptors[fd];
    bool wrote = false;
    if (state.cut) {
        if (!writePieces(fd, state, "\n", wrote)) return;
        state.cut = false;
    }
    wrote = false;
    if (!writePieces(fd, state, text, wrote) && wrote) state.cut = true;
}

}  // namespace

void StandardOutput::write(int fd, std::string_view text) {
    if ((fd != 1 && fd != 2) || text.empty()) return;
    if (!takeTurn()) return;
    struct Turn {
        ~Turn() { giveTurn(); }
    } turn;
    writeUnit(fd, text);
}

void StandardOutput::line(std::string_view text) {
    std::string unit;
    unit.reserve(text.size() + 1);
    unit.append(text).push_back('\n');
    write(1, unit);
}

void StandardOutput::setEndingTest(bool (*test)()) { endingTest.store(test, std::memory_order_release); }

}  // namespace rt::io
