// The accepting thread of ThreadSocketServer (whichever thread calls start): it binds, listens,
// accepts, sets each connection up and hands it to a socket thread, or refuses it.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "net/ConnectionOutput.hpp"
#include "net/DescriptorReserve.hpp"
#include "net/ServerConnection.hpp"
#include "net/ServerReports.hpp"
#include "net/SocketThreadRecord.hpp"
#include "net/ThreadSocketServer.hpp"
#include "net/UnsentOutput.hpp"

namespace kestrin::net {

using rt::Dynamic;
using rt::Ref;
using rt::Socket;
using namespace server;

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
    acceptUntilTerminating(*listener);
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

// What the accept loop knows of the failures in a row: reported once a run, and those for want
// of descriptors counted until one accept succeeds again.
struct ThreadSocketServer::AcceptFailures {
    DescriptorReserve reserve;
    long refusedForDescriptors = 0;
    bool failing = false;
};

void ThreadSocketServer::acceptUntilTerminating(Socket& listener) {
    AcceptFailures failures;
    while (!terminating_.load()) {
        Ref<Socket> accepted;
        try {
            accepted = listener.accept();
        } catch (...) {
            if (terminating_.load()) break;
            acceptFailed(listener, failures);
            continue;
        }
        failures.failing = false;
        if (failures.refusedForDescriptors > 0 && errorOutput)
            errorOutput("Descriptors free again: " + std::to_string(std::exchange(failures.refusedForDescriptors, 0)) +
                        " connections were refused meanwhile\n");
        if (terminating_.load()) {
            accepted->close();
            break;
        }
        try {
            addSocket(accepted);
        } catch (...) {
            HandledError c = handledError();
            logError(c.error, c.stack);
        }
    }
}

void ThreadSocketServer::acceptFailed(Socket& listener, AcceptFailures& failures) {
    HandledError c = handledError();
    if (failures.reserve.exhausted()) {
        auto held = listener.descriptor().use();
        if (held && failures.reserve.refuseOne(held.fd(), refusal)) {
            if (failures.refusedForDescriptors++ == 0 && errorOutput)
                errorOutput("Out of descriptors: new connections are refused until some close\n");
            return;
        }
    }
    if (!std::exchange(failures.failing, true)) logError(c.error, c.stack);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a failing accept must not spin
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

void ThreadSocketServer::addSocket(const Ref<Socket>& socket) {
    socket->setBlocking(false);
    socket->setFastSend(true);  // answers go out whole; waiting for acknowledgements only adds latency
    addClient(socket);
}

void ThreadSocketServer::addClient(const Ref<Socket>& socket) {
    std::unique_lock<std::mutex> g(threadsLock_);
    if (terminating_.load() || threadsStopping_ || threads_.empty()) {
        socket->close();
        return;
    }
    bool evicting = false;
    SocketThreadRecord* taker = threadWithRoomLocked(evicting);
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
    auto connection = rt::make<ServerConnection>(taker, socket, initialBufferSize, output, inputBuffers_);
    socket->setCustom(Dynamic(connection));  // the client finds its send queue there
    try {
        connection->client = clientConnected(socket);
    } catch (...) {
        HandledError c = handledError();
        socket->setCustom(Dynamic());
        socket->close();  // neither served nor left open
        logError(c.error, c.stack);
        return;
    }
    g.lock();
    if (threadsStopping_) {  // the threads are going: nobody would watch it
        socket->setCustom(Dynamic());
        socket->close();
        return;
    }
    taker->count.fetch_add(1);
    using Kind = SocketThreadRecord::Kind;
    taker->send({connection, Ref<Socket>(), evicting ? Kind::addEvicting : Kind::add});
}

SocketThreadRecord* ThreadSocketServer::threadWithRoomLocked(bool& evicting) {
    static thread_local std::minstd_rand random{std::random_device{}()};
    const size_t n = threads_.size();
    const size_t first = std::uniform_int_distribution<size_t>(0, n - 1)(random);
    evicting = false;
    for (size_t i = 0; i < n; ++i) {
        SocketThreadRecord& record = *threads_[(first + i) % n];
        if (record.count.load() < std::min(maxSockPerThread, perThreadWithin_)) return &record;
    }
    // Full: the thread with the most incomplete messages makes room by dropping its oldest.
    SocketThreadRecord* taker = nullptr;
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
    return taker;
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
    SocketThreadRecord& drainer = *threads_[size_t(socket->descriptor().use().fd()) % threads_.size()];
    drainer.send({Ref<ServerConnection>(), socket, SocketThreadRecord::Kind::linger});
}

}  // namespace kestrin::net
