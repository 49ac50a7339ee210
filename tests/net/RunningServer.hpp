#pragma once
// A socket server started on a thread of its own on a loopback port, stopped when it goes.
#include <chrono>
#include <functional>
#include <thread>

#include "net/ThreadSocketServer.hpp"
#include "support/WaitUntil.hpp"

namespace nettest {

class RunningServer {
public:
    // `ended` is called on the server's thread when start() returns: with "" or the error's text.
    explicit RunningServer(rt::Ref<kestrin::net::ThreadSocketServer> s,
                           std::function<void(const std::string&)> ended = {})
        : server(std::move(s)) {
        runner_ = std::thread([this, ended] {
            std::string failure;
            try {
                server->start();
            } catch (const rt::Thrown& t) {
                failure = rt::toString(t.value()).str();
            }
            if (ended) ended(failure);
        });
        testsupport::waitUntil([&] { return server->boundPort() != 0; }, std::chrono::seconds(10),
                               "the server to listen");
        port = server->boundPort();
    }
    ~RunningServer() { stop(); }
    void stop() {
        server->shutdown();
        if (runner_.joinable()) runner_.join();
    }
    rt::Ref<rt::Socket> connect() const {
        auto s = rt::make<rt::Socket>();
        s->connect(rt::Dynamic("127.0.0.1"), port);
        s->setTimeout(10);
        return s;
    }

    rt::Ref<kestrin::net::ThreadSocketServer> server;
    int port = 0;

private:
    std::thread runner_;
};

}  // namespace nettest
