#pragma once
// A loopback peer that answers one HTTP connection with scripted pieces of bytes.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/net/Socket.hpp"

namespace nettest {

// A peer that answers one connection with scripted pieces (a piece "<pause>" waits 30 ms) and
// keeps the request it read.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::vector<std::string> pieces) : listener_(rt::make<rt::Socket>()) {
        listener_->bind(rt::Dynamic("127.0.0.1"), 0);
        listener_->listen(4);
        port = listener_->host()->get("port").asInt();
        thread_ = std::thread([this, pieces] {
            try {
                auto c = listener_->accept();
                c->setTimeout(5);
                uint8_t buf[65536];
                while (request.find("\r\n\r\n") == std::string::npos)
                    request.append(reinterpret_cast<char*>(buf), size_t(c->receive(buf, sizeof buf)));
                size_t length = 0;
                if (size_t at = request.find("Content-Length: "); at != std::string::npos)
                    length = std::stoul(request.substr(at + 16));
                while (request.size() < request.find("\r\n\r\n") + 4 + length)
                    request.append(reinterpret_cast<char*>(buf), size_t(c->receive(buf, sizeof buf)));
                for (const std::string& p : pieces) {
                    if (p == "<pause>") std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    else c->write(rt::String(p));
                }
                c->close();
            } catch (...) {}
        });
    }
    ~ScriptedPeer() {
        listener_->close();
        thread_.join();
    }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    int port = 0;
    std::string request;

private:
    rt::Ref<rt::Socket> listener_;
    std::thread thread_;
};

}  // namespace nettest
