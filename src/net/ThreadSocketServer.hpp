#pragma once
// A threaded TCP server that knows nothing of the protocol it carries. The thread that calls
// start() binds, listens, accepts and sets up every connection; one worker thread runs every
// handler that sees whole messages (but those clientMessageAtOnce takes); socket threads each
// watch a set of connections, read their bytes into per-connection buffers and cut them into
// messages with `readClientMessage`. Threads hand work to each other through queues only.
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/io/Bytes.hpp"
#include "runtime/net/Socket.hpp"

namespace kestrin::net {

struct ClientMessageResult {
    int len = 0;  // bytes consumed, at least 1
    rt::Dynamic msg;  // handed to clientMessage
    bool last = false;  // nothing after this message can be read: the rest of the input is dropped
};

class ConnectionOutput;

class WorkerQueue;
class WorkerBacklog;
class SharedAllowance;
class UnsentOutput;
class ServerConnection;
struct SocketThreadRecord;

class ThreadSocketServer : public rt::Object {
    RT_CLASS(ThreadSocketServer)
public:
    using Stack = std::vector<std::string>;

    ThreadSocketServer(rt::String host, int port);
    ~ThreadSocketServer() override;

    rt::String host;
    int port;
    int numConnections = 4096;  // listen backlog (the kernel caps it at somaxconn)
    int nthreads = 10;  // socket threads
    double connectLag = 0.5;  // seconds one poll may wait
    int initialBufferSize = 1024;
    int maxBufferSize = 65536;
    int messageHeaderSize = 1;  // fewest buffered bytes worth cutting
    int maxSockPerThread = 1024;
    double idleTimeout = 120;  // seconds a connection may stay silent before it is dropped
    double headTimeout = 10;  // seconds a message may take to arrive, from its first byte
    double writeTimeout = 10;  // seconds a peer may take no byte of what is queued for it
    double lingerTimeout = 2;  // seconds a closing connection's input is still drained
    // Seconds a silent connection keeps its place once the server is full: a newcomer takes the
    // place of one silent longer.
    double crowdedIdleTimeout = 5;
    int maxInFlight = 8;  // messages of one connection handed to the worker and not yet handled
    // All connections together: past either bound a message is refused (the refusal is written
    // and the connection closed) instead of waiting for the worker.
    int maxQueuedMessages = 4096;
    int maxQueuedBytes = 64 << 20;
    // Bytes all connections' read buffers hold past their first `initialBufferSize`; a connection
    // whose buffer would pass it is refused.
    int maxBufferedInput = 64 << 20;
    // Bytes of answers queued on all connections that their peers have not taken yet (files sent
    // from disk not counted); past it a message is refused as above. Room for several of the
    // largest pages, so one client that does not read its page shuts nobody else out.
    int maxUnsentBytes = 256 << 20;
    // Written to a connection refused because the server is full or busy, before it is closed.
    std::string refusal;
    std::function<void(const std::string&)> errorOutput;  // standard error by default

    // Replaceable behaviour; each runs on the thread named.
    std::function<rt::Dynamic(const rt::Ref<rt::Socket>&)> clientConnected;  // the accepting thread
    std::function<void(const rt::Dynamic& client)> clientDisconnected;  // worker; socket thread at stop
    // Socket thread: the peer ended or broke its connection while messages of it were with the
    // worker, which may stop working for it. Never throws.
    std::function<void(const rt::Dynamic& client)> clientLeft;
    // Socket thread: the message at the start of buf[pos, pos + len), or nothing while incomplete.
    std::function<std::optional<ClientMessageResult>(const rt::Dynamic& client, rt::Bytes& buf, int pos, int len)>
        readClientMessage;
    std::function<void(const rt::Dynamic& client, const rt::Dynamic& msg)> clientMessage;  // worker
    // Socket thread, for a message none of whose connection's earlier ones wait for the worker:
    // handles it there and then (true), or leaves it to clientMessage on the worker (false).
    std::function<bool(const rt::Dynamic& client, const rt::Dynamic& msg)> clientMessageAtOnce;
    std::function<void()> afterEvent;  // worker
    std::function<void(const rt::Dynamic& error, const Stack& stack)> onError;  // worker

    // Binds, listens and accepts on the calling thread until a termination has completed.
    // Throws "Can't bind socket with host: [h] port: [p] message: [why]".
    virtual void start();
    // Begins a termination and returns at once; nothing happens when not listening.
    void shutdown();
    void work(std::function<void()> job);
    void stopClient(const rt::Ref<rt::Socket>& socket);
    // Queues the text on the connection; its socket thread sends what the peer does not take at
    // once. False when the connection has already failed.
    bool sendData(const rt::Ref<rt::Socket>& socket, const rt::String& text);
    bool sendBytes(const rt::Ref<rt::Socket>& socket, const uint8_t* data, size_t length);
    // Ends the connection once what is queued on it has been sent.
    void closeAfterSending(const rt::Ref<rt::Socket>& socket);
    void refuseClient(const rt::Ref<rt::Socket>& socket);
    // The send queue of a connection this server watches; null for any other socket.
    static rt::Ref<ConnectionOutput> outputOf(const rt::Ref<rt::Socket>& socket);

    // Cuts the whole messages at the front of buf[0, len) with readClientMessage, hands each to
    // `deliver` and moves the rest to the front; returns how many bytes are left there. Stops
    // after `most` messages, or after one whose result is `last` (then `*last` is set).
    int takeMessages(const rt::Dynamic& client, rt::Bytes& buf, int len,
                     const std::function<void(const rt::Dynamic& msg)>& deliver, int most = INT_MAX,
                     bool* last = nullptr);
    // The same, `deliver` also given the bytes the message took; it returns false to take no more.
    int takeMessages(const rt::Dynamic& client, rt::Bytes& buf, int len,
                     const std::function<bool(const rt::Dynamic& msg, int bytes)>& deliver, int most, bool* last);

    bool isTerminating() const { return terminating_.load(); }
    bool isListening() const;
    // The port the listening socket is bound to (useful after binding port 0); 0 when not listening.
    int boundPort() const;

    // What the server holds at the moment, against its bounds: for a caller that waits for it to
    // take or give back room. All zero before the first start.
    struct Holding {
        long long messages = 0;  // with the worker or waiting for it
        long long inputBytes = 0;  // read buffers' bytes past each connection's first ones
        long long unsentBytes = 0;  // answers queued that the peers have not taken yet
        int connections = 0;  // given to the socket threads and not yet dropped
        int incompleteHeads = 0;  // of them, those with part of a message buffered
    };
    Holding holding();

    // The default error report: the text, "\n", then "\nCalled from " and a frame per frame.
    static std::string formatReport(const rt::Dynamic& error, const Stack& stack);

protected:
    // Reports the error being handled: at once on the worker, as a worker job elsewhere.
    void logError(const rt::Dynamic& error, const Stack& stack = {});

private:
    friend struct SocketThreadRecord;
    struct AcceptFailures;
    using Clock = std::chrono::steady_clock;

    // ---- the accepting thread (ServerAcceptLoop.cpp) ----
    void init();
    static void raiseDescriptorLimit();
    void acceptUntilTerminating(rt::Socket& listener);
    // Inside a catch block: reports a failed accept once a run, or refuses a connection when the
    // descriptors ran out.
    void acceptFailed(rt::Socket& listener, AcceptFailures& failures);
    void addSocket(const rt::Ref<rt::Socket>& socket);
    void addClient(const rt::Ref<rt::Socket>& socket);
    // The socket thread to take a new connection, or null; `evicting` when it must drop one to
    // make room.
    SocketThreadRecord* threadWithRoomLocked(bool& evicting);
    void refuseLocked(const rt::Ref<rt::Socket>& socket);
    // Connections one socket thread may hold within the descriptors the process has.
    int connectionsPerThreadWithin() const;

    // ---- the socket threads (ServerSocketThread.cpp) ----
    void runThread(SocketThreadRecord& record);
    bool loopThread(SocketThreadRecord& record);
    // Watches the connections for what each wants, waits and sorts what is ready into the
    // record's pass; true when the wake-up was rung.
    bool pollThread(SocketThreadRecord& record);
    void readReady(SocketThreadRecord& record, ServerConnection& c);
    void drainRefused(SocketThreadRecord& record);
    // One read of a ready connection; false when it is gone (its end or a failed read), which is
    // not reported. What throws (a full buffer, readClientMessage) is reported unless quiet.
    bool readClientData(SocketThreadRecord& record, ServerConnection& c);
    // Input that is no longer cut: dropped until the peer's end of stream.
    bool drainInput(ServerConnection& c);
    bool endOfStream(ServerConnection& c);
    void cutMessages(SocketThreadRecord& record, ServerConnection& c, bool fresh);
    // Handles the message at once or queues it to the worker; false when it is refused.
    bool deliverMessage(SocketThreadRecord& record, ServerConnection& c, const rt::Dynamic& msg, int bytes);
    // Reads no more of the connection and answers it with the refusal, after what the worker
    // still has of it.
    void turnAway(SocketThreadRecord& record, ServerConnection& c);
    bool handledAtOnce(const std::function<bool(const rt::Dynamic&, const rt::Dynamic&)>& handler,
                       const rt::Dynamic& client, const rt::Dynamic& msg);
    void checkDeadlines(SocketThreadRecord& record);
    // Whether the connection stays after its deadlines and its end are looked at; one that does
    // not may have been shut down already.
    bool keepsConnection(SocketThreadRecord& record, ServerConnection& c, Clock::time_point now);
    static bool shutBoth(ServerConnection& c);  // false, for a connection that goes
    void takeInbox(SocketThreadRecord& record, bool woken, bool& stop);
    bool evictIncompleteHead(SocketThreadRecord& record);
    bool evictLongIdle(SocketThreadRecord& record);
    bool evict(SocketThreadRecord& record, size_t index);  // false when there is none at `index`
    void dropConnection(SocketThreadRecord& record, ServerConnection& c);
    void dropConnection(SocketThreadRecord& record, size_t index, bool queueDisconnect);
    void endLingering(SocketThreadRecord& record, size_t index);
    void stopThread(SocketThreadRecord& record);

    // ---- the worker (ServerWorker.cpp) ----
    void runWorker();
    void doClientDisconnected(const rt::Ref<rt::Socket>& socket, const rt::Dynamic& client);
    void threadEnded();
    bool onWorker() const;

    void closeListeningSocket();

    std::shared_ptr<WorkerQueue> jobs_;
    std::shared_ptr<WorkerBacklog> backlog_;  // made by each start, from the settings
    std::shared_ptr<SharedAllowance> inputBuffers_;  // the same
    std::shared_ptr<UnsentOutput> unsent_;  // the same
    std::mutex threadsLock_;  // the accepting thread hands connections out, the worker stops the threads
    std::vector<std::shared_ptr<SocketThreadRecord>> threads_;
    bool threadsStopping_ = false;  // their stop is sent: no connection is handed to them any more
    std::atomic<bool> threadsLive_{false};
    rt::Ref<rt::Socket> sock_;
    mutable std::mutex sockLock_;  // the listening socket is read by shutdown() on any thread
    bool stopAsked_ = false;  // shutdown() came before the socket listened: start() ends at once
    std::atomic<bool> terminating_{false};
    std::atomic<bool> workerRunning_{false};
    std::condition_variable workerDone_;
    int threadsDestroyed_ = 0;
    int perThreadWithin_ = INT_MAX;  // connectionsPerThreadWithin, as of the start
};

}  // namespace kestrin::net
