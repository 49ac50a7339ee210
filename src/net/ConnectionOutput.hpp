#pragma once
// Writes to a non-blocking connection that deliver every byte: while the send buffer is full the
// write waits, for a bounded time, for room. A write that fails or runs out of time shuts the
// connection down before it throws, so no half message stays on it.
#include "runtime/io/Stream.hpp"
#include "runtime/net/Socket.hpp"

namespace kestrin::net {

// Throws the socket's error, or Custom("Write timed out").
void writeAllToConnection(rt::Socket& socket, const uint8_t* data, size_t length, double timeoutSeconds);

// Sends `length` bytes of the open file `fd` from `offset`, kernel to kernel, by the same rules.
void sendFileToConnection(rt::Socket& socket, int fd, size_t offset, size_t length, double timeoutSeconds);

class ConnectionOutput : public rt::Output {
    RT_CLASS(ConnectionOutput)
public:
    ConnectionOutput(rt::Ref<rt::Socket> socket, double timeoutSeconds)
        : socket_(std::move(socket)), timeoutSeconds_(timeoutSeconds) {}
    void writeByte(int c) override;
    int writeBytes(const rt::Bytes& s, int pos, int len) override;
    void writeData(const void* data, size_t length) override;

private:
    rt::Ref<rt::Socket> socket_;
    double timeoutSeconds_;
};

}  // namespace kestrin::net
