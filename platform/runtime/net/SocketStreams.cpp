/*
 * Adapts the generic Input and Output streams to one socket's receive and send. Each call looks
 * the socket up through the weak link, so once the socket is gone every read or write throws the
 * closed-socket error, while close does nothing.
 */
#include "runtime/net/SocketStreams.hpp"

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/net/NetErrors.hpp"
#include "runtime/net/Socket.hpp"

namespace rt {

Ref<Socket> SocketInput::socket() const {
    Ref<Socket> s = socket_.lock();
    if (!s) net::throwSocketClosed();
    return s;
}

int SocketInput::readByte() {
    uint8_t byte = 0;
    // Socket::receive moves at least one byte or throws, so the byte is filled before it is
    // returned.
    socket()->receive(&byte, 1);
    return byte;
}

int SocketInput::readBytes(Bytes& s, int pos, int len) {
    s.checkRange(pos, len);
    // Returns before reaching the socket, whose receive is meant to move at least one byte.
    if (len == 0) return 0;
    return socket()->receive(s.data() + pos, len);
}

void SocketInput::close() {
    if (Ref<Socket> s = socket_.lock()) s->close();
}

size_t SocketInput::gatherLimit() const {
    Ref<Socket> s = socket_.lock();
    const int limit = s ? s->maxReadBytes.load(std::memory_order_relaxed) : 0;
    // A socket already gone gives zero; zero or negative means no bound, so the largest value is
    // used.
    return limit > 0 ? size_t(limit) : kLargestValue;
}

Ref<Socket> SocketOutput::socket() const {
    Ref<Socket> s = socket_.lock();
    if (!s) net::throwSocketClosed();
    return s;
}

void SocketOutput::writeByte(int c) {
    uint8_t byte = uint8_t(c);
    socket()->sendAll(&byte, 1);
}

int SocketOutput::writeBytes(const Bytes& s, int pos, int len) {
    s.checkRange(pos, len);
    if (len == 0) return 0;
    // May write fewer than len bytes, unlike writeByte, which goes through sendAll.
    return socket()->send(s.data() + pos, len);
}

void SocketOutput::close() {
    if (Ref<Socket> s = socket_.lock()) s->close();
}

RT_REGISTER(SocketInput, "sys.net.SocketInput", [](ClassBuilder<SocketInput>& b) { b.extends<Input>(); });
RT_REGISTER(SocketOutput, "sys.net.SocketOutput", [](ClassBuilder<SocketOutput>& b) { b.extends<Output>(); });

}  // namespace rt
