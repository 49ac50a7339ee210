/*
 * Retries read and write on a non-blocking descriptor: EINTR retries at once, EAGAIN waits for
 * readiness and retries. Any exception from that wait sets pipeWaitStopped and ends the call.
 */
#include "WaitingDescriptor.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "LuaChildProcesses.hpp"
#include "runtime/io/InputWait.hpp"

namespace luajit {

namespace {

// False once a stop ended the wait.
bool waited(int fd, short events) {
    try {
        rt::io::waitReady(fd, events);
        return true;
    } catch (...) {
        pipeWaitStopped() = true;
        return false;
    }
}

}  // namespace

ssize_t readWaiting(int fd, char* into, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        // A byte count, end of file, or any error other than EAGAIN or EINTR is returned
        // unchanged.
        if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return n;
        if (errno == EAGAIN && !waited(fd, POLLIN)) return 0;
    }
}

ssize_t writeWaiting(int fd, const char* from, size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, from, size);
        if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return n;
        // A stopped wait fails the write with ECANCELED instead of returning a count.
        if (errno == EAGAIN && !waited(fd, POLLOUT)) {
            errno = ECANCELED;
            return -1;
        }
    }
}

}  // namespace luajit
