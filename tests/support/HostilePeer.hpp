#pragma once
// A loopback server that misbehaves on purpose: each connection it accepts, one after the other,
// is handed to a scripted answer on the peer's thread. Answers stop when the client goes away
// (a write fails) or when the peer is destroyed (its connection is closed under them).
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/net/Socket.hpp"

namespace nettest {

class HostilePeer {
public:
    // The connection and the request head read from it (empty for `readRequest` false).
    using Answer = std::function<void(rt::Socket& connection, const std::string& request)>;

    explicit HostilePeer(Answer answer, bool readRequest = true) : listener_(rt::make<rt::Socket>()) {
        listener_->bind(rt::Dynamic("127.0.0.1"), 0);
        listener_->listen(64);
        port = listener_->host()->get("port").asInt();
        thread_ = std::thread([this, answer, readRequest] {
            for (;;) {
                rt::Ref<rt::Socket> c;
                try {
                    c = listener_->accept();
                } catch (...) {
                    return;  // the listener was closed
                }
                {
                    std::lock_guard<std::mutex> g(lock_);
                    current_ = c;
                }
                try {
                    c->setTimeout(5);
                    std::string request;
                    uint8_t buf[4096];
                    while (readRequest && request.find("\r\n\r\n") == std::string::npos)
                        request.append(reinterpret_cast<char*>(buf), size_t(c->receive(buf, sizeof buf)));
                    ++connections;
                    answer(*c, request);
                } catch (...) {}
                c->close();
            }
        });
    }
    ~HostilePeer() {
        listener_->close();
        {
            std::lock_guard<std::mutex> g(lock_);
            if (current_) current_->close();
        }
        thread_.join();
    }
    std::string url(const std::string& path = "/", const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
    }

    // Answer pieces: writes `bytes` for ever; trickles `bytes` one at a time; waits for the
    // client to leave.
    static void endlessly(rt::Socket& c, const std::string& bytes) {
        for (rt::String piece(bytes);;) c.write(piece);
    }
    static void trickle(rt::Socket& c, const std::string& bytes, std::chrono::milliseconds gap) {
        for (char b : bytes) {
            c.write(rt::String(std::string(1, b)));
            std::this_thread::sleep_for(gap);
        }
    }
    static void untilClientLeaves(rt::Socket& c) {
        c.setTimeout(10);
        uint8_t buf[4096];
        for (;;) c.receive(buf, sizeof buf);
    }

    int port = 0;
    std::atomic<int> connections{0};

private:
    rt::Ref<rt::Socket> listener_;
    std::mutex lock_;
    rt::Ref<rt::Socket> current_;
    std::thread thread_;
};

}  // namespace nettest
