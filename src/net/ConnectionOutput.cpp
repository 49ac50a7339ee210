#include "net/ConnectionOutput.hpp"

#include <poll.h>

#include <algorithm>
#include <climits>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/IoError.hpp"

namespace kestrin::net {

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
            socket.shutdown(true, true);
            rt::io::throwCustom(rt::Dynamic("Write timed out"));
        }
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

RT_REGISTER(ConnectionOutput, "ConnectionOutput", [](rt::ClassBuilder<ConnectionOutput>& b) { b.extends<rt::Output>(); });

}  // namespace kestrin::net
