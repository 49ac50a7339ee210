#include "net/ThreadSocketServer.hpp"

#include "net/ConnectionOutput.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/io/IoError.hpp"
#include "runtime/thread/Thread.hpp"

namespace kestrin::net {

using rt::Dynamic;
using rt::Ref;
using rt::Socket;
using Clock = std::chrono::steady_clock;

// The worker's queue of jobs, first in, first out.
class WorkerQueue {
public:
    void push(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> g(lock_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }
    std::function<void()> pop() {
        std::unique_lock<std::mutex> g(lock_);
        ready_.wait(g, [&] { return !jobs_.empty(); });
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
};

// One socket thread: the connections it watches, its inbox and the event that wakes its poll.
struct SocketThreadRecord {
    struct Message {
        Ref<Socket> s;  // null: stop the thread
        bool cnx = false;
    };

    explicit SocketThreadRecord(int id) : id(id), wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (wakeFd < 0) rt::throwError(rt::String("Could not create socket thread wake-up"));
    }
    ~SocketThreadRecord() { ::close(wakeFd); }

    void send(Message m) {
        {
            std::lock_guard<std::mutex> g(inboxLock);
            inbox.push_back(std::move(m));
        }
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
    std::vector<Message> takeMessages() {
        uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(wakeFd, &count, sizeof count);
        std::lock_guard<std::mutex> g(inboxLock);
        std::vector<Message> out;
        out.swap(inbox);
        return out;
    }

    const int id;
    const int wakeFd;
    std::vector<Ref<Socket>> socks;  // touched by this thread only
    std::atomic<int> count{0};       // connections given to this thread and not yet removed
    std::mutex inboxLock;
    std::vector<Message> inbox;
};

namespace {

// The state of one connection, kept in its socket's `custom` field.
class ClientInfos : public rt::Object {
public:
    ClientInfos(SocketThreadRecord* thread, int size, Dynamic client)
        : thread(thread), buf(rt::make<rt::Bytes>(size_t(size))), client(std::move(client)) {}
    SocketThreadRecord* thread;
    int bufpos = 0;
    Ref<rt::Bytes> buf;
    Dynamic client;
    Clock::time_point lastActive = Clock::now();
};

ClientInfos* infosOf(const Ref<Socket>& socket) { return socket ? socket->custom.as<ClientInfos>() : nullptr; }

struct Caught {
    Dynamic error;
    ThreadSocketServer::Stack stack;
};
// Inside a catch block: the value being handled and the stack captured where it was thrown.
Caught caught() {
    try {
        throw;
    } catch (const rt::Thrown& t) {
        return {t.value(), t.stack()};
    } catch (...) {
        return {rt::currentExceptionValue(), {}};
    }
}

// End of input and the I/O error values mean the connection is gone; they are not reported.
bool isQuietReadFailure(const Dynamic& e) {
    if (rt::io::isEof(e)) return true;
    auto* v = e.as<rt::EnumValue>();
    return v && v->enumClass() == rt::io::errorEnum();
}

void ignoringFailure(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
    }
}

void traceFrom(const char* method, const char* text) {
    const rt::PosInfos pos{"ThreadSocketServer.cpp", 0, "ThreadSocketServer", method};
    rt::trace(Dynamic(text), &pos);
}

thread_local const ThreadSocketServer* workerOf = nullptr;

}  // namespace

ThreadSocketServer::ThreadSocketServer(rt::String host, int port)
    : host(std::move(host)), port(port), jobs_(std::make_shared<WorkerQueue>()) {
    errorOutput = [](const std::string& text) { rt::writeErr(text); };
    clientConnected = [](const Ref<Socket>&) { return Dynamic(); };
    clientDisconnected = [](const Dynamic&) {};
    readClientMessage = [](const Dynamic&, rt::Bytes&, int, int len) {
        return std::optional<ClientMessageResult>(ClientMessageResult{len, Dynamic()});
    };
    clientMessage = [](const Dynamic&, const Dynamic&) {};
    afterEvent = [] {};
    onError = [this](const Dynamic& error, const Stack& stack) {
        if (errorOutput) errorOutput(formatReport(error, stack));
    };
}

ThreadSocketServer::~ThreadSocketServer() = default;

std::string ThreadSocketServer::formatReport(const Dynamic& error, const Stack& stack) {
    std::string text;
    try {
        text = rt::toString(error).str();
    } catch (...) {
        text = "???";
        try {
            text += "[" + rt::describeCurrentException().str() + "]";
        } catch (...) {
        }
    }
    text += "\n";
    for (const std::string& frame : stack) text += "\nCalled from " + frame;
    return text;
}

bool ThreadSocketServer::isListening() const {
    std::lock_guard<std::mutex> g(sockLock_);
    return bool(sock_);
}

int ThreadSocketServer::boundPort() const {
    std::lock_guard<std::mutex> g(sockLock_);
    if (!sock_) return 0;
    Ref<rt::Anon> here = sock_->host();
    return here ? here->get("port").asInt() : 0;
}

bool ThreadSocketServer::onWorker() const { return workerOf == this; }

void ThreadSocketServer::work(std::function<void()> job) { jobs_->push(std::move(job)); }

void ThreadSocketServer::logError(const Dynamic& error, const Stack& stack) {
    auto report = onError;  // a queued report keeps the handler it was queued with
    if (onWorker()) {
        if (report) report(error, stack);
        return;
    }
    work([report, error, stack] {
        if (report) report(error, stack);
    });
}

void ThreadSocketServer::start() {
    threadsDestroyed_ = 0;
    auto listener = rt::make<Socket>();
    try {
        listener->bind(Dynamic(host), port);
        listener->listen(numConnections);
    } catch (...) {
        rt::String why = rt::describeCurrentException();
        listener->close();
        rt::throwError(rt::String("Can't bind socket with host: [" + host.str() + "] port: [" + std::to_string(port) +
                                  "] message: [" + why.str() + "]"));
    }
    init();
    {
        std::lock_guard<std::mutex> g(sockLock_);
        sock_ = listener;
    }
    while (!terminating_.load()) {
        Ref<Socket> accepted;
        try {
            accepted = listener->accept();
        } catch (...) {
            if (terminating_.load()) break;
            Caught c = caught();
            logError(c.error, c.stack);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a failing accept must not spin
            continue;
        }
        if (terminating_.load()) {
            refuseClient(accepted);
            break;
        }
        try {
            addSocket(accepted);
        } catch (...) {
            Caught c = caught();
            logError(c.error, c.stack);
        }
    }
    // A connection taken during the termination ends the loop early: wait for the worker's end.
    {
        std::unique_lock<std::mutex> g(sockLock_);
        workerDone_.wait(g, [&] { return !workerRunning_.load(); });
    }
    terminating_.store(false);
    traceFrom("start", "Done!");
}

void ThreadSocketServer::init() {
    Ref<ThreadSocketServer> self(this);
    threadsLive_.store(true);
    workerRunning_.store(true);
    rt::Thread::start([self] { self->runWorker(); });
    threads_.clear();
    for (int id = 0; id < nthreads; ++id) {
        auto record = std::make_shared<SocketThreadRecord>(id);
        threads_.push_back(record);
        rt::Thread::start([self, record] { self->runThread(*record); });
    }
}

void ThreadSocketServer::addSocket(const Ref<Socket>& socket) {
    socket->setBlocking(false);
    socket->setFastSend(true);  // answers go out whole; waiting for acknowledgements only adds latency
    Ref<ThreadSocketServer> self(this);
    work([self, socket] { self->addClient(socket); });
}

void ThreadSocketServer::addClient(const Ref<Socket>& socket) {
    if (terminating_.load() || threads_.empty()) {
        refuseClient(socket);
        return;
    }
    static thread_local std::minstd_rand random{std::random_device{}()};
    const size_t n = threads_.size();
    const size_t first = std::uniform_int_distribution<size_t>(0, n - 1)(random);
    for (size_t i = 0; i < n; ++i) {
        SocketThreadRecord& record = *threads_[(first + i) % n];
        if (record.count.load() >= maxSockPerThread) continue;
        Dynamic client;
        try {
            client = clientConnected(socket);
        } catch (...) {
            Caught c = caught();
            refuseClient(socket);  // neither served nor left open
            logError(c.error, c.stack);
            return;
        }
        socket->custom = Dynamic(rt::make<ClientInfos>(&record, initialBufferSize, client));
        record.count.fetch_add(1);
        record.send({socket, true});
        return;
    }
    refuseClient(socket);
}

void ThreadSocketServer::refuseClient(const Ref<Socket>& socket) {
    if (socket) socket->close();
}

void ThreadSocketServer::runWorker() {
    workerOf = this;
    while (true) {
        auto job = jobs_->pop();
        try {
            job();
        } catch (...) {
            Caught c = caught();
            logError(c.error, c.stack);
        }
        try {
            if (afterEvent) afterEvent();
        } catch (...) {
            Caught c = caught();
            logError(c.error, c.stack);
        }
        if (!threadsLive_.load()) break;
    }
    workerOf = nullptr;
    {
        std::lock_guard<std::mutex> g(sockLock_);
        workerRunning_.store(false);
    }
    workerDone_.notify_all();
}

void ThreadSocketServer::runThread(SocketThreadRecord& record) {
    bool running = true;
    while (running) {
        try {
            running = loopThread(record);
        } catch (...) {
            Caught c = caught();
            logError(c.error, c.stack);
        }
    }
    Ref<ThreadSocketServer> self(this);
    work([self] { self->threadEnded(); });
}

bool ThreadSocketServer::loopThread(SocketThreadRecord& record) {
    std::vector<Ref<Socket>> ready;
    {
        std::vector<pollfd> fds{{record.wakeFd, POLLIN, 0}};
        std::vector<rt::net::SocketDescriptor::Use> held;
        for (const Ref<Socket>& s : record.socks) {
            held.push_back(s->descriptor().use());
            fds.push_back({held.back().fd(), POLLIN, 0});
        }
        const int timeout = record.socks.empty() ? -1 : std::max(1, int(connectLag * 1000));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            rt::throwError(rt::String(std::string("Socket poll failed: ") + strerror(errno)));
        for (size_t i = 0; i < record.socks.size(); ++i)
            if (fds[i + 1].revents) ready.push_back(record.socks[i]);
    }
    for (const Ref<Socket>& s : ready) {
        try {
            readClientData(record, s);
        } catch (...) {
            Caught c = caught();
            auto it = std::find(record.socks.begin(), record.socks.end(), s);
            if (it != record.socks.end()) dropConnection(record, size_t(it - record.socks.begin()), true);
            if (!isQuietReadFailure(c.error)) logError(c.error, c.stack);
        }
    }
    if (idleTimeout > 0) {
        const auto limit = Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(idleTimeout));
        for (size_t i = record.socks.size(); i-- > 0;) {
            ClientInfos* infos = infosOf(record.socks[i]);
            if (infos && infos->lastActive < limit) {
                record.socks[i]->shutdown(true, true);
                dropConnection(record, i, true);
            }
        }
    }
    for (SocketThreadRecord::Message& m : record.takeMessages()) {
        if (!m.s) {
            stopThread(record);
            return false;
        }
        if (m.cnx) {
            record.socks.push_back(m.s);
            continue;
        }
        auto it = std::find(record.socks.begin(), record.socks.end(), m.s);
        if (it != record.socks.end()) dropConnection(record, size_t(it - record.socks.begin()), true);
    }
    return true;
}

void ThreadSocketServer::readClientData(SocketThreadRecord& record, const Ref<Socket>& socket) {
    ClientInfos* c = infosOf(socket);
    if (!c) return;
    int free = c->buf->length() - c->bufpos;
    if (free == 0) {
        int size = 2 * c->buf->length();
        if (size > maxBufferSize) {
            if (c->buf->length() >= maxBufferSize) rt::throwError(rt::String("Max buffer size reached"));
            size = maxBufferSize;
        }
        auto grown = rt::make<rt::Bytes>(size_t(size));
        grown->blit(0, *c->buf, 0, c->bufpos);
        c->buf = grown;
        free = size - c->bufpos;
    }
    int n;
    try {
        n = socket->receive(c->buf->data() + c->bufpos, free);
    } catch (const rt::Thrown& t) {
        if (rt::io::isError(t.value(), rt::io::ErrorKind::Blocked)) return;  // woken with nothing to read
        throw;
    }
    c->lastActive = Clock::now();
    Dynamic client = c->client;
    Ref<ThreadSocketServer> self(this);
    auto handler = clientMessage;
    c->bufpos = takeMessages(client, *c->buf, c->bufpos + n, [&](const Dynamic& msg) {
        work([handler, client, msg] {
            if (handler) handler(client, msg);
        });
    });
}

int ThreadSocketServer::takeMessages(const Dynamic& client, rt::Bytes& buf, int len,
                                     const std::function<void(const Dynamic& msg)>& deliver) {
    int pos = 0;
    while (len >= messageHeaderSize && len > 0) {
        std::optional<ClientMessageResult> r = readClientMessage(client, buf, pos, len);
        if (!r) break;
        const int used = std::clamp(r->len, 1, len);
        pos += used;
        len -= used;
        deliver(r->msg);
    }
    if (pos > 0 && len > 0) buf.blit(0, buf, pos, len);
    return len;
}

void ThreadSocketServer::dropConnection(SocketThreadRecord& record, size_t index, bool queueDisconnect) {
    Ref<Socket> socket = record.socks[index];
    record.socks.erase(record.socks.begin() + std::ptrdiff_t(index));
    record.count.fetch_sub(1);
    if (!queueDisconnect) return;
    ClientInfos* infos = infosOf(socket);
    Dynamic client = infos ? infos->client : Dynamic();
    Ref<ThreadSocketServer> self(this);
    work([self, socket, client] { self->doClientDisconnected(socket, client); });
}

void ThreadSocketServer::stopThread(SocketThreadRecord& record) {
    while (!record.socks.empty()) {
        Ref<Socket> socket = record.socks.back();
        ClientInfos* infos = infosOf(socket);
        Dynamic client = infos ? infos->client : Dynamic();
        dropConnection(record, record.socks.size() - 1, false);
        ignoringFailure([&] { socket->shutdown(true, true); });
        ignoringFailure([&] { socket->close(); });
        socket->custom = Dynamic();
        try {
            clientDisconnected(client);
        } catch (...) {
            Caught c = caught();
            logError(c.error, c.stack);  // the others still get theirs
        }
    }
}

void ThreadSocketServer::doClientDisconnected(const Ref<Socket>& socket, const Dynamic& client) {
    ignoringFailure([&] { socket->close(); });
    socket->custom = Dynamic();  // the client value may hold the socket: break the cycle
    clientDisconnected(client);
}

void ThreadSocketServer::shutdown() {
    {
        std::lock_guard<std::mutex> g(sockLock_);
        if (!sock_ || terminating_.load()) return;
        terminating_.store(true);
    }
    Ref<ThreadSocketServer> self(this);
    work([self] {
        traceFrom("shutdown", "Worker termination process started ...");
        for (auto& record : self->threads_) record->send({Ref<Socket>(), false});
    });
}

void ThreadSocketServer::threadEnded() {
    if (++threadsDestroyed_ < int(threads_.size())) return;
    traceFrom("loopThread", "All socket threads terminated ...");
    threads_.clear();
    threadsLive_.store(false);
    closeListeningSocket();
}

void ThreadSocketServer::closeListeningSocket() {
    Ref<Socket> listener;
    {
        std::lock_guard<std::mutex> g(sockLock_);
        listener = sock_;
        sock_ = Ref<Socket>();
    }
    if (!listener) return;
    ignoringFailure([&] { listener->shutdown(true, true); });
    ignoringFailure([&] { listener->close(); });
}

void ThreadSocketServer::stopClient(const Ref<Socket>& socket) {
    if (!socket) return;
    ignoringFailure([&] { socket->shutdown(true, true); });
    if (ClientInfos* infos = infosOf(socket)) infos->thread->send({socket, false});
}

bool ThreadSocketServer::sendData(const Ref<Socket>& socket, const rt::String& text) {
    return sendBytes(socket, reinterpret_cast<const uint8_t*>(text.view().data()), text.view().size());
}

bool ThreadSocketServer::sendBytes(const Ref<Socket>& socket, const uint8_t* data, size_t length) {
    try {
        writeAllToConnection(*socket, data, length, writeTimeout);
        return true;
    } catch (...) {
        stopClient(socket);
        return false;
    }
}

RT_REGISTER(ThreadSocketServer, "ThreadSocketServer", [](rt::ClassBuilder<ThreadSocketServer>& b) {
    b.constructor<rt::String, int>()
        .field<&ThreadSocketServer::host>("host")
        .field<&ThreadSocketServer::port>("port")
        .field<&ThreadSocketServer::numConnections>("numConnections")
        .field<&ThreadSocketServer::nthreads>("nthreads")
        .field<&ThreadSocketServer::connectLag>("connectLag")
        .field<&ThreadSocketServer::initialBufferSize>("initialBufferSize")
        .field<&ThreadSocketServer::maxBufferSize>("maxBufferSize")
        .field<&ThreadSocketServer::messageHeaderSize>("messageHeaderSize")
        .field<&ThreadSocketServer::maxSockPerThread>("maxSockPerThread")
        .method<&ThreadSocketServer::start>("start")
        .method<&ThreadSocketServer::shutdown>("shutdown")
        .method<&ThreadSocketServer::stopClient>("stopClient")
        .method<&ThreadSocketServer::sendData>("sendData")
        .method<&ThreadSocketServer::refuseClient>("refuseClient");
});

}  // namespace kestrin::net
