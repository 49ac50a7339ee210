#pragma once
// Peers and fixtures for the socket tests: free local ports, a throw-away PKI made with the
// openssl command, and an `openssl s_server` child process.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/Error.hpp"
#include "runtime/net/SslSocket.hpp"

namespace nettest {

// A port on 127.0.0.1 that nobody listens on right now.
int freePort();

// The thrown value (null when nothing is thrown).
rt::Dynamic thrownValue(const std::function<void()>& fn);

struct TestPki {
    std::string dir;
    std::string caPem;  // "Kestrin Test CA"
    std::string serverPem, serverKey;  // CN and DNS name "localhost", signed by the CA
    std::string otherPem, otherKey;  // CN and DNS name "other.test", signed by the CA
    std::string ipPem, ipKey;  // IP name 127.0.0.1, signed by the CA
    std::string otherIpPem, otherIpKey;  // IP name 127.0.0.2, CN and DNS name "127.0.0.1", signed by the CA
    std::string expiredPem, expiredKey;  // "localhost", signed by the CA, valid only in January 2020
    std::string selfSignedPem, selfSignedKey;  // "localhost", signed by itself
    static const TestPki& get();  // made once per test run
};

std::string readFile(const std::string& path);

// A TLS server socket with the test PKI's "localhost" identity, listening on 127.0.0.1 (any
// port), whose accepts wait at most 5 s.
rt::Ref<rt::SslSocket> tlsListener();

// `openssl s_server` on 127.0.0.1:port. In the default mode "-rev" it answers each line with the
// line reversed; "-www" answers HTTP GET requests with a status page.
class OpensslServer {
public:
    OpensslServer(const std::string& certFile, const std::string& keyFile, const std::vector<std::string>& more = {},
                  const std::string& mode = "-rev");
    ~OpensslServer();
    int port() const { return port_; }
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
};

}  // namespace nettest
