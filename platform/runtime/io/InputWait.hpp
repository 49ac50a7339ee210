#pragma once
// A read of a pipe, a FIFO or a terminal waits for its writer, which may never write: the wait
// releases the VMs the calling thread holds and ends when one is stopped. Header-only, as the
// Lua module's own reads (io.read) use it and link no runtime library but the core.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "runtime/core/Blocking.hpp"

namespace rt::io {

// True when `f` holds read-ahead bytes of its own (glibc's stdio buffer).
inline bool hasBufferedInput(std::FILE* f) { return f->_IO_read_ptr < f->_IO_read_end; }

// True when a read of `fd` may wait on someone else: not a regular file or a directory.
inline bool mayWaitForAWriter(int fd) {
    struct stat st {};
    return fd >= 0 && fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Returns once `fd` is ready for `events` (POLLIN: a byte, the end, an error; POLLOUT: room);
// throws the stop error when a VM the thread holds is stopped meanwhile. The VMs are released
// while it waits (another thread may need one to end the run), and the stop is looked for every
// `pollMs`.
inline void waitReady(int fd, short events, int pollMs = 100) {
    pollfd p{fd, events, 0};
    if (::poll(&p, 1, 0) != 0) return;  // ready now: nothing to release
    std::mutex lock;
    std::condition_variable woken;
    BlockingRegion region(lock, woken);
    for (;;) {
        region.throwIfStopped();
        const int n = ::poll(&p, 1, pollMs);
        if (n > 0 || (n < 0 && errno != EINTR)) return;
    }
}

inline void waitReadable(int fd) { waitReady(fd, POLLIN); }

// For a stream whose descriptor others may share (standard input): waits until a read of `f`
// finds its first byte without waiting.
inline void waitForInput(std::FILE* f) {
    if (f && !hasBufferedInput(f) && mayWaitForAWriter(fileno(f))) waitReadable(fileno(f));
}

// For a stream of our own: when it may wait for a writer, its descriptor is made non-blocking,
// so that `readWaiting` does the waiting. True when it was.
inline bool readsWaitHere(std::FILE* f) {
    const int fd = fileno(f);
    if (!mayWaitForAWriter(fd)) return false;
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// fread on a stream that `readsWaitHere` made non-blocking: at least one byte, or 0 at the end
// or on an error (ferror). A FIFO that never had a writer reads as ended, as a blocking read
// would find it.
inline size_t readWaiting(std::FILE* f, void* into, size_t length) {
    for (;;) {
        errno = 0;
        const size_t n = std::fread(into, 1, length, f);
        const bool wouldWait = std::ferror(f) && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (wouldWait) clearerr(f);
        if (n > 0 || !wouldWait) return n;
        waitReadable(fileno(f));
    }
}

}  // namespace rt::io
