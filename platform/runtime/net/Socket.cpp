/*
 * Backs sys.net.Socket, an IPv4 TCP socket whose descriptor, held through SocketDescriptor, can be
 * used by one thread while another closes or abandons it. Connect and bind resolve their host
 * first, open the descriptor and take a Use of it for the call. Reads and writes pass the blocking
 * flag and a wait bounded by both the timeout and an optional deadline; non-Done results become
 * script errors. close and abandonConnection also cancel a name look-up under way.
 */
#include "runtime/net/Socket.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/net/Host.hpp"
#include "runtime/net/NetErrors.hpp"
#include "runtime/net/SocketStreams.hpp"

namespace rt {

namespace {

// The outcome of resolving a host argument: `name` is set on every path for error messages, while
// `address` counts only when `resolved` is true.
struct Target {
    String name;
    uint32_t address = 0;
    bool resolved = false;
};

// A Host as is, or a name resolved now, within `timeoutMs`. The stop of a VM the caller holds
// goes on out.
Target resolveTarget(const Dynamic& host, int timeoutMs, net::LookupCancel* cancel = nullptr) {
    Target t;
    if (Host* h = host.as<Host>()) {
        t.name = h->host;
        t.address = h->address();
        t.resolved = true;
        return t;
    }
    t.name = toString(host);
    // A host that is neither a Host nor a String keeps its text for messages but stays unresolved,
    // so the caller fails.
    if (!host.isString()) return t;
    if (std::optional<uint32_t> address = Host::resolve(host.rawString(), timeoutMs, cancel)) {
        t.address = *address;
        t.resolved = true;
    }
    return t;
}

sockaddr_in socketAddress(uint32_t address, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(uint16_t(port));
    return sa;
}

bool validPort(int port) { return port >= 0 && port <= 65535; }

Ref<Anon> endpoint(const sockaddr_in& sa) {
    return makeAnon({{String("host"), Dynamic(Host::fromAddress(sa.sin_addr.s_addr))},
                     {String("port"), Dynamic(int(ntohs(sa.sin_port)))}});
}

}  // namespace

Socket::Socket() {
    if (int err = descriptor_.open()) throwError(String("Socket creation failed: ") + net::systemErrorText(err));
    makeStreams();
}

Socket::Socket(AcceptedTag, int acceptedFd) : descriptor_(acceptedFd) {
    inUse_ = true;
    makeStreams();
}

Socket::~Socket() = default;

void Socket::makeStreams() {
    input = make<SocketInput>(this);
    output = make<SocketOutput>(this);
}

void Socket::applyOptions(int fd) {
    int on = fastSend_ ? 1 : 0;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void Socket::requireOpen() {
    if (closed_) net::throwSocketClosed();
}

void Socket::connect(const Dynamic& host, int port) { connectStream(host, port); }

void Socket::connectStream(const Dynamic& host, int port) {
    requireOpen();
    // The look-up is bounded by the socket's timeout and ends early when close or
    // abandonConnection cancels lookUps_.
    Target target = resolveTarget(host, timeoutMillis(), &lookUps_);
    // Decides what a failure does to the descriptor: one opened just for this connect is closed,
    // one already in use (bound or connected) is kept.
    const bool wasInUse = inUse_;
    auto fail = [&]() {
        // A socket made only for this connection is of no further use; do not leak it.
        if (!wasInUse) descriptor_.close();
        throwError(String("Failed to connect on ") + target.name + ":" + String::fromInt(port));
    };
    // An unresolved host, a port outside 0..65535 or a descriptor that cannot be opened all end in
    // the same "Failed to connect on name:port" error.
    if (!target.resolved || !validPort(port) || descriptor_.open() != 0) fail();
    net::SocketDescriptor::Use held = descriptor_.use();
    // abandoned_ is checked once the Use is held, so an abandon that already happened fails before
    // any connect starts.
    if (!held || abandoned_) fail();
    applyOptions(held.fd());
    sockaddr_in sa = socketAddress(target.address, port);
    // EINPROGRESS and EINTR mean the connect goes on; completion is awaited as writability within
    // the time left, and SO_ERROR gives its result.
    if (::connect(held.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) fail();
        // An abandon that came before the connect began found nothing to shut down.
        if (abandoned_) fail();
        if (descriptor_.wait(held, POLLOUT, timeoutMillis()) != net::SocketDescriptor::Wait::Ready) fail();
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(held.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) fail();
    }
    inUse_ = true;
}

void Socket::releaseConnection() {
    inUse_ = false;
    descriptor_.close();
}

void Socket::bind(const Dynamic& host, int port) {
    requireOpen();
    // Bind waits on the name service with no time limit and no cancel.
    Target target = resolveTarget(host, -1);
    if (!target.resolved || !validPort(port) || descriptor_.open() != 0) throwError(String("Bind failed"));
    net::SocketDescriptor::Use held = descriptor_.use();
    if (!held) throwError(String("Bind failed"));
    applyOptions(held.fd());
    int on = 1;
    // SO_REUSEADDR lets a listener bind again to a port whose earlier connections are still in
    // TIME_WAIT.
    setsockopt(held.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa = socketAddress(target.address, port);
    if (::bind(held.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) throwError(String("Bind failed"));
    inUse_ = true;
}

void Socket::listen(int connections) {
    requireOpen();
    net::SocketDescriptor::Use held = descriptor_.use();
    if (!held || ::listen(held.fd(), connections) != 0) throwError(String("Listen failed"));
}

int Socket::acceptDescriptor() {
    requireOpen();
    net::SocketDescriptor::Use held = descriptor_.use();
    if (!held) net::throwSocketClosed();
    for (;;) {
        int fd = ::accept4(held.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) return fd;
        int err = errno;
        // An interrupted call or a connection aborted before it was accepted just retries.
        if (err == EINTR || err == ECONNABORTED) continue;
        if (err != EAGAIN && err != EWOULDBLOCK) io::throwCustom(Dynamic(net::systemErrorText(err)));
        // With nothing pending, a non-blocking socket throws Blocked at once; a blocking one waits
        // for readability within its timeout and loops to accept again.
        if (!blocking_) io::throwBlocked();
        switch (descriptor_.wait(held, POLLIN, timeoutMillis())) {
            case net::SocketDescriptor::Wait::Ready:
                break;
            case net::SocketDescriptor::Wait::TimedOut:
                io::throwBlocked();
            case net::SocketDescriptor::Wait::Closed:
                net::throwSocketClosed();
        }
    }
}

Ref<Socket> Socket::accept() {
    int fd = acceptDescriptor();
    return make<Socket>(AcceptedTag{}, fd);
}

String Socket::read() { return input->readAll()->toString(); }

void Socket::write(const String& content) {
    sendAll(reinterpret_cast<const uint8_t*>(content.data()), content.length());
}

void Socket::sendAll(const uint8_t* data, size_t length) {
    while (length > 0) {
        // Chunks are capped at 2^30 bytes so each fits send's int length; send returns the count
        // taken or throws, and the loop goes on with the rest.
        int chunk = length > size_t(1 << 30) ? 1 << 30 : int(length);
        int sent = send(data, chunk);
        data += sent;
        length -= size_t(sent);
    }
}

int Socket::receive(uint8_t* buffer, int length) {
    requireOpen();
    net::IoResult r = descriptor_.receive(buffer, size_t(length), blocking_, timeoutMillis());
    if (r.status != net::IoStatus::Done) net::throwIoResult(r);
    return int(r.count);
}

int Socket::send(const uint8_t* buffer, int length) {
    requireOpen();
    net::IoResult r = descriptor_.send(buffer, size_t(length), blocking_, timeoutMillis());
    if (r.status != net::IoStatus::Done) net::throwIoResult(r);
    return int(r.count);
}

void Socket::close() {
    // closed_ is set first so later calls fail with Socket closed; cancelling lookUps_ ends a name
    // look-up a connect is waiting on.
    closed_ = true;
    lookUps_.cancel();
    descriptor_.close();
}

void Socket::abandonConnection() {
    // Leaves the descriptor open and shuts down both directions; lookUps_ is cancelled so a
    // connect still resolving its host gives up too.
    abandoned_ = true;
    lookUps_.cancel();
    descriptor_.shutdown(true, true);
}

void Socket::shutdown(bool read, bool write) { descriptor_.shutdown(read, write); }

// Zero, negative or NaN seconds mean no limit (-1); 2.5 becomes 2500 ms.
void Socket::setTimeout(double seconds) { timeoutMs_ = seconds > 0 ? net::timeoutToMillis(seconds) : -1; }

void Socket::setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
    // Kept as a raw steady_clock tick count in an atomic; INT64_MAX means no deadline.
    deadline_ = deadline ? int64_t(deadline->time_since_epoch().count()) : INT64_MAX;
}

bool Socket::deadlinePassed() const {
    return std::chrono::steady_clock::now().time_since_epoch().count() >= deadline_.load();
}

int Socket::timeoutMillis() const {
    const int limit = timeoutMs_.load();
    const int64_t deadline = deadline_.load();
    if (deadline == INT64_MAX) return limit;
    using namespace std::chrono;
    const steady_clock::duration left(deadline - steady_clock::now().time_since_epoch().count());
    // Truncated milliseconds plus one, so a wait never ends before the deadline: 1.2 ms left gives
    // 2; a passed deadline gives 0.
    const int64_t leftMs = left.count() <= 0 ? 0 : duration_cast<milliseconds>(left).count() + 1;
    // The smaller of timeout and time left wins, -1 counting as no limit: timeout 500 with 2000
    // left gives 500; timeout -1 with 2000 left gives 2000.
    return limit >= 0 && limit < leftMs ? limit : int(std::min<int64_t>(leftMs, INT32_MAX));
}

void Socket::setBlocking(bool blocking) { blocking_ = blocking; }

void Socket::setFastSend(bool fastSend) {
    fastSend_ = fastSend;
    // Applies the option at once only when a descriptor is open; otherwise the next connect or
    // bind sets it.
    if (net::SocketDescriptor::Use held = descriptor_.use()) applyOptions(held.fd());
}

void Socket::waitForRead() {
    requireOpen();
    if (hasBufferedInput()) return;
    net::SocketDescriptor::Use held = descriptor_.use();
    switch (descriptor_.wait(held, POLLIN, timeoutMillis())) {
        case net::SocketDescriptor::Wait::Ready:
            return;
        case net::SocketDescriptor::Wait::TimedOut:
            io::throwBlocked();
        case net::SocketDescriptor::Wait::Closed:
            net::throwSocketClosed();
    }
}

Ref<Anon> Socket::host() {
    net::SocketDescriptor::Use held = descriptor_.use();
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (!held || getsockname(held.fd(), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return nullptr;
    return endpoint(sa);
}

Ref<Anon> Socket::peer() {
    net::SocketDescriptor::Use held = descriptor_.use();
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (!held || getpeername(held.fd(), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return nullptr;
    return endpoint(sa);
}

Dynamic Socket::custom() const {
    std::lock_guard<std::mutex> g(customLock_);
    return custom_;
}

void Socket::setCustom(const Dynamic& value) {
    Dynamic old = value;  // the value replaced is released outside the lock
    std::lock_guard<std::mutex> g(customLock_);
    std::swap(old, custom_);
}

RT_REGISTER(Socket, "sys.net.Socket", [](ClassBuilder<Socket>& b) {
    // A wait on it ends when another thread closes it; its state is atomic.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.constructor<>()
        .readOnlyField<&Socket::input>("input")
        .readOnlyField<&Socket::output>("output")
        .property<&Socket::custom, &Socket::setCustom>("custom")
        .field<&Socket::maxReadBytes>("maxReadBytes")
        .method<&Socket::connect>("connect(host, port)")
        .method<&Socket::bind>("bind(host, port)")
        .method<&Socket::listen>("listen(connections)")
        .method<&Socket::accept>("accept")
        .method<&Socket::read>("read")
        .method<&Socket::write>("write(content)")
        .method<&Socket::close>("close")
        .method<&Socket::shutdown>("shutdown(read, write)")
        .method<&Socket::setTimeout>("setTimeout(seconds)")
        .method<&Socket::setBlocking>("setBlocking(blocking)")
        .method<&Socket::setFastSend>("setFastSend(fastSend)")
        .method<&Socket::waitForRead>("waitForRead")
        .method<&Socket::host>("host")
        .method<&Socket::peer>("peer")
        .staticMethod<&Socket::select>("select(read, write, others, timeout)");
});

}  // namespace rt
