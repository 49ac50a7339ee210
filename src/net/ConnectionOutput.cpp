#include "net/ConnectionOutput.hpp"

#include <poll.h>
#include <sys/sendfile.h>

#include <cerrno>

#include <algorithm>
#include <climits>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/IoError.hpp"

namespace kestrin::net {

namespace {
[[noreturn]] void failWrite(rt::Socket& socket, const char* why) {
    socket.shutdown(true, true);
    rt::io::throwCustom(rt::Dynamic(why));
}
}  // namespace

void writeAllToConnection(rt::Socket& socket, const uint8_t* data, size_t length, double timeoutSeconds) {
    size_t done = 0;
    while (done < length) {
        try {
            done += size_t(socket.send(data + done, int(std::min<size_t>(length - done, INT_MAX))));
            continue;
        } catch (const rt::Thrown& t) {
            if (!rt::io::isError(t.value(), rt::io::ErrorKind::Blocked)) {
                socket.shutdown(true, true);
                throw;
            }
        }
        auto held = socket.descriptor().use();
        if (!held || socket.descriptor().wait(held, POLLOUT, int(timeoutSeconds * 1000)) !=
                         rt::net::SocketDescriptor::Wait::Ready) {
            failWrite(socket, "Write timed out");
        }
    }
}

void sendFileToConnection(rt::Socket& socket, int fd, size_t offset, size_t length, double timeoutSeconds) {
    off_t at = off_t(offset);
    const off_t end = off_t(offset + length);
    while (at < end) {
        auto held = socket.descriptor().use();
        if (!held) failWrite(socket, "Socket closed");
        ssize_t n = ::sendfile(held.fd(), fd, &at, size_t(end - at));
        if (n > 0) continue;
        if (n == 0) failWrite(socket, "File shrank while it was sent");
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) failWrite(socket, "Write failed");
        if (socket.descriptor().wait(held, POLLOUT, int(timeoutSeconds * 1000)) != rt::net::SocketDescriptor::Wait::Ready)
            failWrite(socket, "Write timed out");
    }
}

void ConnectionOutput::writeByte(int c) {
    const uint8_t b = uint8_t(c);
    writeAllToConnection(*socket_, &b, 1, timeoutSeconds_);
}

int ConnectionOutput::writeBytes(const rt::Bytes& s, int pos, int len) {
    if (pos < 0 || len < 0 || pos > s.length() || len > s.length() - pos) rt::io::throwOutsideBounds();
    writeAllToConnection(*socket_, s.data() + pos, size_t(len), timeoutSeconds_);
    return len;
}

void ConnectionOutput::writeData(const void* data, size_t length) {
    writeAllToConnection(*socket_, static_cast<const uint8_t*>(data), length, timeoutSeconds_);
}

RT_REGISTER(ConnectionOutput, "ConnectionOutput", [](rt::ClassBuilder<ConnectionOutput>& b) { b.extends<rt::Output>(); });

}  // namespace kestrin::net
