#pragma once
// One poll() over many sockets, shared by Socket.select and Poll. Every descriptor is held for
// the length of the wait, so a socket closed meanwhile by another thread is never reused under
// it (it is reported ready instead, having been shut down).
#include <vector>

#include "runtime/core/Containers.hpp"

namespace rt {
class Socket;
}

namespace rt::net {

struct SocketWatch {
    Socket* socket = nullptr;
    bool read = false;
    bool write = false;
    bool other = false;  // exceptional conditions (urgent data)
};

struct SocketReadiness {
    bool read = false;
    bool write = false;
    bool other = false;
};

// timeoutMs < 0 waits without limit. A socket with buffered input counts as readable at once.
std::vector<SocketReadiness> waitForSockets(const std::vector<SocketWatch>& watches, int timeoutMs);

// The sockets of a script array; anything that is not a socket is a clear error.
std::vector<Socket*> socketsOf(const Ref<Array>& list, const char* what);

// Seconds as scripts give them: null for no limit; a negative number or NaN is an error.
int pollTimeoutMillis(const Dynamic& seconds);

}  // namespace rt::net
