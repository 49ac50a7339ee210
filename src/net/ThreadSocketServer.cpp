#include "net/ThreadSocketServer.hpp"

#include "net/ConnectionOutput.hpp"
#include "net/DescriptorReserve.hpp"
#include "net/LogBatch.hpp"
#include "net/SocketThreadRecord.hpp"
#include "net/UnsentOutput.hpp"
#include "net/WorkerBacklog.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/io/IoError.hpp"
#include "runtime/thread/Thread.hpp"

namespace kestrin::net {

using rt::Dynamic;
using rt::Ref;
using rt::Socket;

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
    // The next job; an empty one when `millis` (unless negative) pass first.
    std::function<void()> pop(int millis) {
        std::unique_lock<std::mutex> g(lock_);
        auto ready = [&] { return !jobs_.empty(); };
        if (millis < 0) ready_.wait(g, ready);
        else if (!ready_.wait_for(g, std::chrono::milliseconds(millis), ready)) return {};
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
};

namespace {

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
    } catch (...) {}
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
        } catch (...) {}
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
    raiseDescriptorLimit();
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
    perThreadWithin_ = connectionsPerThreadWithin();
    bool stopAsked = false;
    {
        std::lock_guard<std::mutex> g(sockLock_);
        sock_ = listener;
        std::swap(stopAsked, stopAsked_);
    }
    if (stopAsked) shutdown();
    DescriptorReserve reserve;
    long refusedForDescriptors = 0;  // in the current run of accepts failing for want of them
    bool failing = false;  // the accepts fail: reported once a run
    while (!terminating_.load()) {
        Ref<Socket> accepted;
        try {
            accepted = listener->accept();
        } catch (...) {
            if (terminating_.load()) break;
            Caught c = caught();
            if (reserve.exhausted()) {
                auto held = listener->descriptor().use();
                if (held && reserve.refuseOne(held.fd(), refusal)) {
                    if (refusedForDescriptors++ == 0 && errorOutput)
                        errorOutput("Out of descriptors: new connections are refused until some close\n");
                    continue;
                }
            }
            if (!std::exchange(failing, true)) logError(c.error, c.stack);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a failing accept must not spin
            continue;
        }
        failing = false;
        if (refusedForDescriptors > 0 && errorOutput)
            errorOutput("Descriptors free again: " + std::to_string(std::exchange(refusedForDescriptors, 0)) +
                        " connections were refused meanwhile\n");
        if (terminating_.load()) {
            accepted->close();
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
    {
        std::lock_guard<std::mutex> g(sockLock_);
        stopAsked_ = false;
    }
    terminating_.store(false);
    traceFrom("start", "Done!");
}

void ThreadSocketServer::raiseDescriptorLimit() {
    // Every connection is a descriptor, and a file being sent another: take all the system allows.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int ThreadSocketServer::connectionsPerThreadWithin() const {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || nthreads <= 0) return INT_MAX;
    long open = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++open;
    // Kept for the files being sent, the pages' own files and databases, and whatever else runs.
    const long spare = std::max<long>(64, long(limit.rlim_cur / 8));
    const long room = long(std::min<rlim_t>(limit.rlim_cur, INT_MAX)) - open - spare;
    return int(std::max<long>(1, room / nthreads));
}

void ThreadSocketServer::init() {
    Ref<ThreadSocketServer> self(this);
    backlog_ = std::make_shared<WorkerBacklog>(maxQueuedMessages, maxQueuedBytes, errorOutput);
    inputBuffers_ = std::make_shared<SharedAllowance>(maxBufferedInput);
    unsent_ = std::make_shared<UnsentOutput>(maxUnsentBytes, errorOutput);
    threadsLive_.store(true);
    workerRunning_.store(true);
    rt::Thread::start([self] { self->runWorker(); });
    std::lock_guard<std::mutex> g(threadsLock_);
    threads_.clear();
    threadsStopping_ = false;
    for (int id = 0; id < nthreads; ++id) {
        auto record = std::make_shared<SocketThreadRecord>(id);
        threads_.push_back(record);
        rt::Thread::start([self, record] { self->runThread(*record); });
    }
}

void ThreadSocketServer::addSocket(const Ref<Socket>& socket) {
    socket->setBlocking(false);
    socket->setFastSend(true);  // answers go out whole; waiting for acknowledgements only adds latency
    addClient(socket);
}

Ref<ConnectionOutput> ThreadSocketServer::outputOf(const Ref<Socket>& socket) {
    ClientInfos* infos = infosOf(socket);
    return infos ? infos->output : Ref<ConnectionOutput>();
}

void ThreadSocketServer::addClient(const Ref<Socket>& socket) {
    std::unique_lock<std::mutex> g(threadsLock_);
    if (terminating_.load() || threadsStopping_ || threads_.empty()) {
        socket->close();
        return;
    }
    static thread_local std::minstd_rand random{std::random_device{}()};
    const size_t n = threads_.size();
    const size_t first = std::uniform_int_distribution<size_t>(0, n - 1)(random);
    SocketThreadRecord* taker = nullptr;
    for (size_t i = 0; i < n && !taker; ++i) {
        SocketThreadRecord& record = *threads_[(first + i) % n];
        if (record.count.load() < std::min(maxSockPerThread, perThreadWithin_)) taker = &record;
    }
    // Full: the thread with the most incomplete messages makes room by dropping its oldest.
    bool evicting = false;
    if (!taker) {
        int most = 0;
        for (auto& record : threads_)
            if (record->incompleteHeads.load() > most) {
                most = record->incompleteHeads.load();
                taker = record.get();
            }
        // Else one silent long enough gives way.
        const auto longSilent = (Clock::now() - seconds(crowdedIdleTimeout)).time_since_epoch().count();
        for (size_t i = 0; i < n && !taker; ++i)
            if (threads_[i]->oldestIdle.load() <= longSilent) taker = threads_[i].get();
        evicting = taker != nullptr;
    }
    if (!taker) {
        refuseLocked(socket);
        return;
    }
    g.unlock();
    auto output = rt::make<ConnectionOutput>(socket);
    output->countInto(unsent_->bytes());
    std::weak_ptr<ThreadWake> wake = taker->wake;
    output->attach([wake] {
        if (auto w = wake.lock()) w->ring();
    });
    auto infos = rt::make<ClientInfos>(taker, initialBufferSize, output, inputBuffers_);
    socket->custom = Dynamic(infos);  // the client finds its send queue there
    try {
        infos->client = clientConnected(socket);
    } catch (...) {
        Caught c = caught();
        socket->custom = Dynamic();
        socket->close();  // neither served nor left open
        logError(c.error, c.stack);
        return;
    }
    g.lock();
    if (threadsStopping_) {  // the threads are going: nobody would watch it
        socket->custom = Dynamic();
        socket->close();
        return;
    }
    taker->count.fetch_add(1);
    taker->send({socket, evicting ? SocketThreadRecord::Kind::addEvicting : SocketThreadRecord::Kind::add});
}

void ThreadSocketServer::refuseClient(const Ref<Socket>& socket) {
    std::lock_guard<std::mutex> g(threadsLock_);
    refuseLocked(socket);
}

void ThreadSocketServer::refuseLocked(const Ref<Socket>& socket) {
    if (!socket) return;
    if (refusal.empty() || threads_.empty() || terminating_.load()) {
        socket->close();
        return;
    }
    // The answer fits any fresh send buffer; the peer's request is drained so it is not reset.
    socket->descriptor().send(refusal.data(), refusal.size(), false, 0);
    socket->shutdown(false, true);
    threads_[size_t(socket->descriptor().use().fd()) % threads_.size()]->send(
        {socket, SocketThreadRecord::Kind::linger});
}

void ThreadSocketServer::runWorker() {
    workerOf = this;
    LogBatch::startOnThisThread();
    while (true) {
        auto job = jobs_->pop(LogBatch::millisUntilDue());
        LogBatch::flush();
        if (!job) continue;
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
    LogBatch::flush(true);
    workerOf = nullptr;
    {
        std::lock_guard<std::mutex> g(sockLock_);
        workerRunning_.store(false);
    }
    workerDone_.notify_all();
}

void ThreadSocketServer::runThread(SocketThreadRecord& record) {
    LogBatch::startOnThisThread();
    bool running = true;
    while (running) {
        try {
            running = loopThread(record);
        } catch (...) {
            Caught c = caught();
            logError(c.error, c.stack);
        }
    }
    LogBatch::flush(true);
    Ref<ThreadSocketServer> self(this);
    work([self] { self->threadEnded(); });
}

namespace {

// Whether the thread should read more of the connection now: not while its answers wait for the
// peer or the worker already has as many of its messages as it may.
bool wantsInput(ClientInfos& c, int maxInFlight) {
    if (c.inputClosed) return !c.peerDone;
    return !c.peerDone && !c.uncut && !c.output->pending() && !c.output->closing() && c.inFlight.load() < maxInFlight;
}

}  // namespace

bool ThreadSocketServer::loopThread(SocketThreadRecord& record) {
    // The pass's lists are the record's, kept from pass to pass so a pass allocates nothing.
    auto& [readable, writable, drained] = record.pass;
    readable.clear();  // a pass cut short by a failure leaves nothing to the next
    writable.clear();
    drained.clear();
    bool woken = false;
    {
        bool cutNow = false;  // messages already read wait to be cut: no waiting in poll
        for (const Ref<Socket>& s : record.socks) {
            uint32_t events = EPOLLIN;
            if (ClientInfos* c = infosOf(s)) {
                events = wantsInput(*c, maxInFlight) ? uint32_t(EPOLLIN) : 0u;
                if (c->output->pending()) events |= EPOLLOUT;
                else if (c->uncut && c->inFlight.load() < maxInFlight) cutNow = true;
            }
            record.polls.watch(*s, events);
        }
        const bool idle = record.socks.empty() && record.lingering.empty();
        int timeout = idle ? -1 : cutNow ? 0 : std::max(1, int(connectLag * 1000));
        if (const int logDue = LogBatch::millisUntilDue(); logDue >= 0 && (timeout < 0 || logDue < timeout))
            timeout = logDue;
        const std::vector<epoll_event>& ready = record.polls.wait(timeout);
        LogBatch::flush();
        for (const epoll_event& e : ready) {
            Socket* s = ThreadPollSet::socketOf(e);
            if (!s) {
                woken = true;
                continue;
            }
            Ref<Socket> socket(s);  // everything in the set is alive: only this thread takes it out
            if (!infosOf(socket)) {
                drained.push_back(socket);
                continue;
            }
            if (e.events & EPOLLOUT) writable.push_back(socket);
            if (e.events & (EPOLLIN | EPOLLHUP | EPOLLERR)) readable.push_back(socket);
        }
    }
    for (const Ref<Socket>& s : writable) {
        if (ClientInfos* c = infosOf(s)) c->output->sendQueued();  // a failure is dropped below
    }
    for (const Ref<Socket>& s : readable) {
        try {
            readClientData(record, s);
        } catch (...) {
            Caught c = caught();
            auto it = std::find(record.socks.begin(), record.socks.end(), s);
            if (it != record.socks.end()) dropConnection(record, size_t(it - record.socks.begin()), true);
            if (!isQuietReadFailure(c.error)) logError(c.error, c.stack);
        }
    }
    readable.clear();  // no connection is kept past its pass
    writable.clear();
    for (const Ref<Socket>& s : drained) {
        auto it =
            std::find_if(record.lingering.begin(), record.lingering.end(), [&](const auto& l) { return l.first == s; });
        if (it == record.lingering.end()) continue;
        uint8_t scratch[4096];
        rt::net::IoResult r = s->descriptor().receive(scratch, sizeof scratch, false, 0);
        if (r.status != rt::net::IoStatus::Done && r.status != rt::net::IoStatus::WouldBlock)
            it->second = Clock::time_point();
    }
    drained.clear();
    const auto now = Clock::now();
    for (size_t i = record.lingering.size(); i-- > 0;)
        if (record.lingering[i].second <= now) {
            endLingering(record, i);
        }
    checkDeadlines(record);
    bool stop = false;
    takeInbox(record, woken, stop);
    return !stop;
}

void ThreadSocketServer::takeInbox(SocketThreadRecord& record, bool woken, bool& stop) {
    using Kind = SocketThreadRecord::Kind;
    for (SocketThreadRecord::Message& m : record.takeMessages(woken)) {
        switch (m.kind) {
            case Kind::stop:
                stopThread(record);
                stop = true;
                return;
            case Kind::addEvicting:
                record.socks.push_back(m.s);
                if (!evictIncompleteHead(record) && !evictLongIdle(record)) {
                    // Nothing to make room with after all: the newcomer is answered and let go.
                    if (!refusal.empty()) m.s->descriptor().send(refusal.data(), refusal.size(), false, 0);
                    m.s->shutdown(true, true);
                    dropConnection(record, record.socks.size() - 1, true);
                }
                break;
            case Kind::add:
                record.socks.push_back(m.s);
                break;
            case Kind::linger:
                if (record.lingering.size() >= kMostLingering) endLingering(record, 0);
                record.lingering.emplace_back(m.s, Clock::now() + seconds(lingerTimeout));
                record.polls.watch(*m.s, EPOLLIN);
                break;
            case Kind::remove: {
                auto it = std::find(record.socks.begin(), record.socks.end(), m.s);
                if (it != record.socks.end()) dropConnection(record, size_t(it - record.socks.begin()), true);
                break;
            }
        }
    }
}

bool ThreadSocketServer::evictIncompleteHead(SocketThreadRecord& record) {
    size_t oldest = record.socks.size();
    for (size_t i = 0; i < record.socks.size(); ++i) {
        ClientInfos* c = infosOf(record.socks[i]);
        if (!c || !c->headStart) continue;
        if (oldest == record.socks.size() || *c->headStart < *infosOf(record.socks[oldest])->headStart) oldest = i;
    }
    if (oldest == record.socks.size()) return false;
    record.socks[oldest]->shutdown(true, true);
    dropConnection(record, oldest, true);
    return true;
}

bool ThreadSocketServer::evictLongIdle(SocketThreadRecord& record) {
    const auto longSilent = Clock::now() - seconds(crowdedIdleTimeout);
    size_t oldest = record.socks.size();
    Clock::time_point since = Clock::time_point::max();
    for (size_t i = 0; i + 1 < record.socks.size(); ++i) {  // the newcomer is last
        ClientInfos* c = infosOf(record.socks[i]);
        if (!c || c->headStart || c->bufpos > 0 || c->inFlight.load() > 0 || c->output->pending() || c->lingerUntil)
            continue;
        if (c->lastActive <= longSilent && c->lastActive < since) {
            since = c->lastActive;
            oldest = i;
        }
    }
    if (oldest == record.socks.size()) return false;
    record.socks[oldest]->shutdown(true, true);
    dropConnection(record, oldest, true);
    return true;
}

namespace {

void markIncomplete(SocketThreadRecord& record, ClientInfos& c, std::optional<Clock::time_point> since) {
    if (c.headStart && !since) record.incompleteHeads.fetch_sub(1);
    if (!c.headStart && since) record.incompleteHeads.fetch_add(1);
    c.headStart = since;
}

}  // namespace

void ThreadSocketServer::checkDeadlines(SocketThreadRecord& record) {
    const auto now = Clock::now();
    Clock::time_point oldestIdle = Clock::time_point::max();
    for (size_t i = record.socks.size(); i-- > 0;) {
        const Ref<Socket> s = record.socks[i];
        ClientInfos* c = infosOf(s);
        if (!c) continue;
        if (!c->headStart && c->bufpos == 0 && c->inFlight.load() == 0 && !c->output->pending() && !c->lingerUntil)
            oldestIdle = std::min(oldestIdle, c->lastActive);
        ConnectionOutput& out = *c->output;
        if (out.failed()) {
            dropConnection(record, i, true);
            continue;
        }
        if (out.readyToClose() && !c->lingerUntil) {
            // Answered and done: say so, and drain what the peer still sends so it is not reset.
            s->shutdown(false, true);
            c->lingerUntil = now + seconds(lingerTimeout);
            c->inputClosed = true;
            markIncomplete(record, *c, std::nullopt);
        }
        if (c->lingerUntil) {
            if (now >= *c->lingerUntil || c->peerDone) dropConnection(record, i, true);
            continue;
        }
        if (out.pending()) {
            if (now - out.lastProgress() > seconds(writeTimeout)) {
                s->shutdown(true, true);
                dropConnection(record, i, true);
            }
            continue;
        }
        if (c->peerDone) {
            if (c->inFlight.load() == 0) dropConnection(record, i, true);
            continue;
        }
        if (c->uncut && c->inFlight.load() < maxInFlight) {
            try {
                cutMessages(record, s, false);
            } catch (...) {
                Caught caughtError = caught();
                dropConnection(record, i, true);
                if (!isQuietReadFailure(caughtError.error)) logError(caughtError.error, caughtError.stack);
                continue;
            }
        }
        if (c->headStart && now - *c->headStart > seconds(headTimeout)) {
            s->shutdown(true, true);
            dropConnection(record, i, true);
            continue;
        }
        if (idleTimeout > 0 && c->inFlight.load() == 0 && now - c->lastActive > seconds(idleTimeout)) {
            s->shutdown(true, true);
            dropConnection(record, i, true);
        }
    }
    record.oldestIdle.store(oldestIdle.time_since_epoch().count());
}

void ThreadSocketServer::readClientData(SocketThreadRecord& record, const Ref<Socket>& socket) {
    ClientInfos* c = infosOf(socket);
    if (!c) return;
    if (c->inputClosed) {
        // Nothing more is read from this connection: what comes is dropped until the peer ends.
        uint8_t scratch[4096];
        rt::net::IoResult r = socket->descriptor().receive(scratch, sizeof scratch, false, 0);
        if (r.status == rt::net::IoStatus::Eof) c->peerDone = true;
        else if (r.status != rt::net::IoStatus::Done && r.status != rt::net::IoStatus::WouldBlock) rt::io::throwEof();
        return;
    }
    int free = c->buf->length() - c->bufpos;
    if (free == 0) {
        int size = 2 * c->buf->length();
        if (size > maxBufferSize) {
            if (c->buf->length() >= maxBufferSize) rt::throwError(rt::String("Max buffer size reached"));
            size = maxBufferSize;
        }
        if (!c->growBuffer(size)) {
            turnAway(record, *c);  // the server holds all the input it may
            return;
        }
        free = size - c->bufpos;
    }
    int n;
    try {
        n = socket->receive(c->buf->data() + c->bufpos, free);
    } catch (const rt::Thrown& t) {
        if (rt::io::isError(t.value(), rt::io::ErrorKind::Blocked)) return;  // woken with nothing to read
        // The peer has said all it will: what it asked for is still answered, then it goes.
        if (rt::io::isEof(t.value()) && (c->inFlight.load() > 0 || c->output->pending())) {
            c->peerDone = true;
            markIncomplete(record, *c, std::nullopt);
            if (c->inFlight.load() > 0 && clientLeft) clientLeft(c->client);
            return;
        }
        throw;
    }
    c->lastActive = Clock::now();
    c->bufpos += n;
    cutMessages(record, socket, true);
}

void ThreadSocketServer::cutMessages(SocketThreadRecord& record, const Ref<Socket>& socket, bool fresh) {
    ClientInfos* c = infosOf(socket);
    const int room = maxInFlight - c->inFlight.load();
    if (room <= 0) {
        c->uncut = c->bufpos > 0;
        return;
    }
    int taken = 0;
    bool last = false;
    bool refused = false;
    Dynamic client = c->client;
    Ref<ClientInfos> keep(c);
    std::weak_ptr<ThreadWake> wake = record.wake;
    std::shared_ptr<WorkerBacklog> backlog = backlog_;
    UnsentOutput& unsent = *unsent_;
    auto handler = clientMessage;
    const auto& atOnce = clientMessageAtOnce;
    const int most = maxInFlight;
    c->bufpos = takeMessages(
        client, *c->buf, c->bufpos,
        [&](const Dynamic& msg, int bytes) {
            ++taken;
            if (!unsent.admits()) {
                refused = true;
                return false;
            }
            if (atOnce && c->inFlight.load() == 0 && handledAtOnce(atOnce, client, msg)) return true;
            if (!backlog->admit(size_t(bytes))) {
                refused = true;
                return false;
            }
            c->inFlight.fetch_add(1);
            work([handler, client, msg, keep, wake, most, backlog, bytes] {
                struct Handled {  // also when the handler throws
                    ClientInfos& c;
                    const std::weak_ptr<ThreadWake>& wake;
                    int most;
                    WorkerBacklog& backlog;
                    int bytes;
                    ~Handled() {
                        backlog.release(size_t(bytes));
                        // Its thread may read again, or let go of a peer that has left.
                        const int before = c.inFlight.fetch_sub(1);
                        if (before == most || (before == 1 && c.peerDone.load()))
                            if (auto w = wake.lock()) w->ring();
                    }
                } handled{*keep, wake, most, *backlog, bytes};
                if (handler) handler(client, msg);
            });
            return true;
        },
        room, &last);
    if (refused) {
        turnAway(record, *c);
        return;
    }
    if (last) {
        c->inputClosed = true;
        c->bufpos = 0;
        c->uncut = false;
        c->shrinkEmptyBuffer();
        markIncomplete(record, *c, std::nullopt);
        return;
    }
    c->uncut = taken == room && c->bufpos > 0;
    c->shrinkEmptyBuffer();
    if (c->bufpos == 0 || c->uncut) markIncomplete(record, *c, std::nullopt);
    else if (!c->headStart || (fresh && taken > 0)) markIncomplete(record, *c, Clock::now());
}

void ThreadSocketServer::turnAway(SocketThreadRecord& record, ClientInfos& c) {
    c.inputClosed = true;
    c.bufpos = 0;
    c.uncut = false;
    c.shrinkEmptyBuffer();
    markIncomplete(record, c, std::nullopt);
    Ref<ConnectionOutput> out = c.output;
    auto answer = [out, text = refusal] {
        if (!text.empty()) ignoringFailure([&] { out->writeData(text.data(), text.size()); });
        out->closeWhenSent();
    };
    // Its earlier messages are answered first: the refusal queues behind them.
    if (c.inFlight.load() == 0) answer();
    else work(answer);
}

bool ThreadSocketServer::handledAtOnce(const std::function<bool(const Dynamic&, const Dynamic&)>& handler,
                                       const Dynamic& client, const Dynamic& msg) {
    try {
        return handler(client, msg);
    } catch (...) {
        Caught c = caught();  // the handler has answered what it could, as the worker's would
        logError(c.error, c.stack);
        return true;
    }
}

int ThreadSocketServer::takeMessages(const Dynamic& client, rt::Bytes& buf, int len,
                                     const std::function<void(const Dynamic& msg)>& deliver, int most, bool* last) {
    return takeMessages(
        client, buf, len,
        [&](const Dynamic& msg, int) {
            deliver(msg);
            return true;
        },
        most, last);
}

int ThreadSocketServer::takeMessages(const Dynamic& client, rt::Bytes& buf, int len,
                                     const std::function<bool(const Dynamic& msg, int bytes)>& deliver, int most,
                                     bool* last) {
    int pos = 0;
    for (int taken = 0; taken < most && len >= messageHeaderSize && len > 0; ++taken) {
        std::optional<ClientMessageResult> r = readClientMessage(client, buf, pos, len);
        if (!r) break;
        const int used = std::clamp(r->len, 1, len);
        pos += used;
        len -= used;
        if (!deliver(r->msg, used)) break;
        if (r->last) {
            if (last) *last = true;
            break;
        }
    }
    if (pos > 0 && len > 0) buf.blit(0, buf, pos, len);
    return len;
}

void ThreadSocketServer::endLingering(SocketThreadRecord& record, size_t index) {
    Ref<Socket> socket = record.lingering[index].first;
    record.lingering.erase(record.lingering.begin() + std::ptrdiff_t(index));
    record.polls.forget(*socket);
    socket->close();
}

void ThreadSocketServer::dropConnection(SocketThreadRecord& record, size_t index, bool queueDisconnect) {
    Ref<Socket> socket = record.socks[index];
    record.socks.erase(record.socks.begin() + std::ptrdiff_t(index));
    record.polls.forget(*socket);
    record.count.fetch_sub(1);
    ClientInfos* infos = infosOf(socket);
    if (infos) {
        markIncomplete(record, *infos, std::nullopt);
        infos->bufpos = 0;
        infos->shrinkEmptyBuffer();  // its room is free now, not once the worker lets the client go
        infos->output->discard();
        if (infos->inFlight.load() > 0 && clientLeft) clientLeft(infos->client);
    }
    if (!queueDisconnect) return;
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
    while (!record.lingering.empty()) endLingering(record, record.lingering.size() - 1);
}

void ThreadSocketServer::doClientDisconnected(const Ref<Socket>& socket, const Dynamic& client) {
    ignoringFailure([&] { socket->close(); });
    socket->custom = Dynamic();  // the client value may hold the socket: break the cycle
    clientDisconnected(client);
}

void ThreadSocketServer::shutdown() {
    {
        std::lock_guard<std::mutex> g(sockLock_);
        if (terminating_.load()) return;
        if (!sock_) {
            stopAsked_ = true;
            return;
        }
        terminating_.store(true);
    }
    Ref<ThreadSocketServer> self(this);
    work([self] {
        traceFrom("shutdown", "Worker termination process started ...");
        std::lock_guard<std::mutex> g(self->threadsLock_);
        self->threadsStopping_ = true;
        for (auto& record : self->threads_) record->send({Ref<Socket>(), SocketThreadRecord::Kind::stop});
    });
}

void ThreadSocketServer::threadEnded() {
    if (++threadsDestroyed_ < int(threads_.size())) return;
    traceFrom("loopThread", "All socket threads terminated ...");
    {
        std::lock_guard<std::mutex> g(threadsLock_);
        threads_.clear();
    }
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
    if (ClientInfos* infos = infosOf(socket)) {
        infos->output->discard();
        infos->thread->send({socket, SocketThreadRecord::Kind::remove});
    }
}

void ThreadSocketServer::closeAfterSending(const Ref<Socket>& socket) {
    if (Ref<ConnectionOutput> out = outputOf(socket)) out->closeWhenSent();
    else if (socket) ignoringFailure([&] { socket->shutdown(true, true); });
}

bool ThreadSocketServer::sendData(const Ref<Socket>& socket, const rt::String& text) {
    return sendBytes(socket, reinterpret_cast<const uint8_t*>(text.view().data()), text.view().size());
}

bool ThreadSocketServer::sendBytes(const Ref<Socket>& socket, const uint8_t* data, size_t length) {
    Ref<ConnectionOutput> out = outputOf(socket);
    try {
        if (!out) out = rt::make<ConnectionOutput>(socket, writeTimeout);  // not one of ours: sent while we wait
        out->writeData(data, length);
        return !out->failed();
    } catch (...) {
        stopClient(socket);
        return false;
    }
}

RT_REGISTER(ThreadSocketServer, "ThreadSocketServer", [](rt::ClassBuilder<ThreadSocketServer>& b) {
    b.constructor<rt::String, int>("host, port")
        .field<&ThreadSocketServer::host>("host")
        .field<&ThreadSocketServer::port>("port")
        .field<&ThreadSocketServer::numConnections>("numConnections")
        .field<&ThreadSocketServer::nthreads>("nthreads")
        .field<&ThreadSocketServer::connectLag>("connectLag")
        .field<&ThreadSocketServer::initialBufferSize>("initialBufferSize")
        .field<&ThreadSocketServer::maxBufferSize>("maxBufferSize")
        .field<&ThreadSocketServer::messageHeaderSize>("messageHeaderSize")
        .field<&ThreadSocketServer::maxSockPerThread>("maxSockPerThread")
        .field<&ThreadSocketServer::maxQueuedMessages>("maxQueuedMessages")
        .field<&ThreadSocketServer::maxQueuedBytes>("maxQueuedBytes")
        .field<&ThreadSocketServer::maxBufferedInput>("maxBufferedInput")
        .field<&ThreadSocketServer::maxUnsentBytes>("maxUnsentBytes")
        .field<&ThreadSocketServer::crowdedIdleTimeout>("crowdedIdleTimeout")
        .method<&ThreadSocketServer::start>("start")
        .method<&ThreadSocketServer::shutdown>("shutdown")
        .method<&ThreadSocketServer::stopClient>("stopClient(socket)")
        .method<&ThreadSocketServer::sendData>("sendData")
        .method<&ThreadSocketServer::refuseClient>("refuseClient(socket)");
});

}  // namespace kestrin::net
