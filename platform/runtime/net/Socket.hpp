#pragma once
// A TCP socket ("sys.net.Socket"). The native socket is made at construction. Every wait
// (connect, accept, reads and writes in blocking mode, waitForRead) is bounded by setTimeout
// when one is set, releases the thread's VM locks meanwhile, and ends when another thread
// closes the socket. Reads and writes through `input` and `output` fail with Eof at the end of
// the connection, Blocked when the time limit passes (or nothing is ready in non-blocking mode)
// and Custom(system text) otherwise.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "runtime/core/Containers.hpp"
#include "runtime/io/Stream.hpp"
#include "runtime/net/NameLookup.hpp"
#include "runtime/net/SocketDescriptor.hpp"

namespace rt {

class Host;

class Socket : public Object {
    RT_CLASS(Socket)
public:
    Socket();
    ~Socket() override;

    Ref<Input> input;
    Ref<Output> output;
    // Free for the socket's user; a script may change it while a server's thread reads it.
    Dynamic custom() const;
    void setCustom(const Dynamic& value);
    // The most bytes one read of `input` gathers (read, readAll, readUntil, readLine), so that a
    // peer that never sends the end asked for costs bounded memory; zero or negative: no bound.
    // A script may change it while another thread reads.
    std::atomic<int> maxReadBytes{256 << 20};

    // `host` is a Host or a name to resolve. Throws "Failed to connect on " + host + ":" + port;
    // a socket that was not yet bound or connected releases its descriptor when connect fails.
    virtual void connect(const Dynamic& host, int port);
    // Reuses the address; throws "Bind failed".
    virtual void bind(const Dynamic& host, int port);
    void listen(int connections);
    // A new socket of the base class (never a subclass of the listener's own).
    virtual Ref<Socket> accept();
    // Everything up to the end of the connection.
    String read();
    void write(const String& content);
    // Releases the descriptor, waking any thread blocked on it (in a name look-up too); repeating
    // is harmless.
    virtual void close();
    void shutdown(bool read, bool write);
    // For a user done with the connection, from any thread: a connect under way (its name
    // look-up too) and every later one fail, and the connection is shut down both ways. The
    // socket stays open for its user to close.
    void abandonConnection();
    // Seconds; zero or negative removes the limit.
    void setTimeout(double seconds);
    // A moment past which no wait of this socket goes on, whatever setTimeout says: for callers
    // that bound a whole exchange. A wait it cuts short ends as a time-out. Nothing: no deadline.
    void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);
    bool deadlinePassed() const;
    void setBlocking(bool blocking);
    void setFastSend(bool fastSend);
    // Until input is ready, within the time limit (Blocked past it).
    void waitForRead();
    // {host: Host, port: Int} of this end and of the peer; null when there is none.
    Ref<Anon> host();
    Ref<Anon> peer();

    // {read, write, others}: the given sockets that are ready, within `timeout` seconds (null: no
    // limit; a negative number or NaN is refused).
    static Ref<Anon> select(const Ref<Array>& read, const Ref<Array>& write, const Ref<Array>& others,
                            const Dynamic& timeout);

    // The transport the streams use: moves at least one byte or throws as described above.
    virtual int receive(uint8_t* buffer, int length);
    virtual int send(const uint8_t* buffer, int length);
    void sendAll(const uint8_t* data, size_t length);
    // Data already read from the network but not yet handed out (a TLS record); poll sets count
    // such a socket as readable.
    virtual bool hasBufferedInput() { return false; }

    net::SocketDescriptor& descriptor() { return descriptor_; }
    bool isBlocking() const { return blocking_.load(); }
    // The limit of the next wait in milliseconds (-1: none): setTimeout's, cut to the deadline.
    int timeoutMillis() const;
    bool isClosed() const { return closed_.load(); }

protected:
    friend struct detail::Maker;
    struct AcceptedTag {};
    Socket(AcceptedTag, int acceptedFd);
    // Waits for and takes one pending connection; returns its descriptor (non-blocking).
    int acceptDescriptor();
    // Connects the TCP stream; on failure releases a fresh descriptor and throws.
    void connectStream(const Dynamic& host, int port);
    // Gives up a stream whose set-up failed after it connected (a TLS handshake).
    void releaseConnection();
    void requireOpen();

private:
    void makeStreams();
    void applyOptions(int fd);

    net::SocketDescriptor descriptor_;
    mutable std::mutex customLock_;
    Dynamic custom_;
    std::atomic<bool> closed_{false};
    std::atomic<bool> blocking_{true};
    std::atomic<bool> fastSend_{false};
    std::atomic<bool> inUse_{false};  // bound, listening or connected
    std::atomic<bool> abandoned_{false};
    net::LookupCancel lookUps_;
    std::atomic<int> timeoutMs_{-1};
    std::atomic<int64_t> deadline_{INT64_MAX};  // steady clock ticks
};

}  // namespace rt
