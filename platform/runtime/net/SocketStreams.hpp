#pragma once
// The `input` and `output` streams of a socket. They link back weakly, so a stream kept past
// its socket fails with "Socket closed" instead of keeping the connection alive.
#include "runtime/io/Stream.hpp"

namespace rt {

class Socket;

class SocketInput : public Input {
    RT_CLASS(SocketInput)
public:
    explicit SocketInput(Socket* socket) : socket_(socket) {}
    int readByte() override;
    int readBytes(Bytes& s, int pos, int len) override;
    void close() override;
    size_t gatherLimit() const override;

private:
    Ref<Socket> socket() const;
    WeakRef<Socket> socket_;
};

class SocketOutput : public Output {
    RT_CLASS(SocketOutput)
public:
    explicit SocketOutput(Socket* socket) : socket_(socket) {}
    void writeByte(int c) override;
    int writeBytes(const Bytes& s, int pos, int len) override;
    void close() override;

private:
    Ref<Socket> socket() const;
    WeakRef<Socket> socket_;
};

}  // namespace rt
