// https through a proxy: CONNECT goes in the clear, TLS starts after the proxy's 2xx and checks
// the origin's name, not the proxy's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "LoopbackHttp.hpp"
#include "net/Http.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/io/BytesOutput.hpp"
#include "runtime/net/Certificate.hpp"
#include "runtime/net/SslSocket.hpp"
#include "support/NetTestSupport.hpp"

using namespace kestrin::net;
using rt::Dynamic;
using rt::String;

namespace {

// A CONNECT proxy on loopback: each tunnel asked for is opened to the port named (on
// 127.0.0.1) and relayed both ways until either side ends.
class ConnectProxy {
public:
    // Binding port 0 lets the kernel pick a free loopback port, which is read back from host() so
    // that clients know where to connect. One thread both accepts and relays, so tunnels are
    // served one after another: a second CONNECT waits until the first tunnel's relay ends.
    ConnectProxy() : listener_(rt::make<rt::Socket>()) {
        listener_->bind(Dynamic("127.0.0.1"), 0);
        listener_->listen(4);
        port = listener_->host()->get("port").asInt();
        thread_ = std::thread([this] {
            for (;;) {
                rt::Ref<rt::Socket> c;
                try {
                    // accept() throws once the destructor closes the listener, and that throw is
                    // the thread's only way out of this loop.
                    c = listener_->accept();
                } catch (...) {
                    return;
                }
                tunnel(c->descriptor().use().fd());
            }
        });
    }
    // The listener is closed before the join so that the blocked accept throws and the thread can
    // return; joining first would wait forever.
    ~ConnectProxy() {
        listener_->close();
        thread_.join();
    }
    // Returned as a copy under the lock because the proxy thread appends request lines while tests
    // read them.
    std::vector<std::string> asked() {
        std::lock_guard<std::mutex> g(lock_);
        return asked_;
    }
    int port = 0;

private:
    void tunnel(int client) {
        ::fcntl(client, F_SETFL,
                ::fcntl(client, F_GETFL) & ~O_NONBLOCK);  // the socket layer hands out non-blocking ones
        // The head is read one byte at a time so that nothing after the blank line, such as the
        // client's first TLS bytes, is swallowed into it.
        std::string head;
        char c;
        while (head.find("\r\n\r\n") == std::string::npos && ::recv(client, &c, 1, 0) == 1) head += c;
        {
            std::lock_guard<std::mutex> g(lock_);
            asked_.push_back(head.substr(0, head.find("\r\n")));
        }
        // Searching from offset 8 skips "CONNECT ". For "CONNECT localhost:4433 HTTP/1.1" the
        // colon is at 17 and the blank at 22, so atoi reads 4433. With no colon, npos is not below
        // the blank and the answer is 502.
        const size_t colon = head.find(':', 8), blank = head.find(' ', 8);
        int origin = head.compare(0, 8, "CONNECT ") == 0 && colon < blank
                         ? nettest::connectLoopback(std::atoi(head.c_str() + colon + 1))
                         : -1;
        if (origin < 0) {
            nettest::sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        nettest::sendAll(client, "HTTP/1.1 200 Connection Established\r\n\r\n");
        pollfd fds[2] = {{client, POLLIN, 0}, {origin, POLLIN, 0}};
        char buf[16384];
        // The relay ends when either side reads end of stream or an error, or after five seconds
        // with nothing to read; only the origin socket is closed here.
        for (bool open = true; open && ::poll(fds, 2, 5000) > 0;) {
            for (int i = 0; i < 2; ++i) {
                if (!fds[i].revents) continue;
                ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
                if (n <= 0) open = false;
                else nettest::sendAll(fds[1 - i].fd, std::string_view(buf, size_t(n)));
            }
        }
        ::close(origin);
    }

    rt::Ref<rt::Socket> listener_;
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> asked_;
};

struct Fetched {
    std::vector<std::string> errors;
    std::string body;
};

// Http::PROXY is shared by every request, so it is set for this fetch only and cleared again
// before the result is returned.
Fetched fetchThrough(const ConnectProxy& proxy, const std::string& url) {
    const auto& pki = nettest::TestPki::get();
    auto record = rt::make<rt::Anon>();
    record->set(String("host"), Dynamic("127.0.0.1"));
    record->set(String("port"), Dynamic(proxy.port));
    Http::PROXY = Dynamic(record);
    auto http = rt::make<Http>(String(url));
    auto out = std::make_shared<Fetched>();
    http->onError = Dynamic(rt::makeFunction(1, [out](rt::Args a) {
        out->errors.push_back(rt::toString(a[0]).str());
        return Dynamic();
    }));
    auto socket = rt::make<rt::SslSocket>();
    socket->setCA(rt::Certificate::loadFile(String(pki.caPem)));
    auto body = rt::make<rt::BytesOutput>();
    http->customRequest(false, body, socket, String());
    Http::PROXY = Dynamic();
    out->body = body->getBytes()->toString().str();
    return *out;
}

}  // namespace

TEST(ProxyTunnel, HttpsThroughAConnectProxyReachesTheOrigin) {
    const auto& pki = nettest::TestPki::get();
    nettest::OpensslServer origin(pki.serverPem, pki.serverKey, {}, "-www");
    ASSERT_TRUE(origin.ready());
    ConnectProxy proxy;
    Fetched got = fetchThrough(proxy, "https://localhost:" + std::to_string(origin.port()) + "/");
    // The streamed message is evaluated only when the expectation fails, so front() is reached
    // only when errors is non-empty.
    EXPECT_TRUE(got.errors.empty()) << got.errors.front();
    EXPECT_NE(got.body.find("s_server"), std::string::npos) << got.body;
    ASSERT_EQ(proxy.asked().size(), 1u);
    EXPECT_EQ(proxy.asked()[0], "CONNECT localhost:" + std::to_string(origin.port()) + " HTTP/1.1");

    nettest::OpensslServer other(pki.otherPem, pki.otherKey, {}, "-www");
    ASSERT_TRUE(other.ready());
    EXPECT_FALSE(fetchThrough(proxy, "https://localhost:" + std::to_string(other.port()) + "/").errors.empty())
        << "the certificate is checked against the origin's name through the tunnel";
}
