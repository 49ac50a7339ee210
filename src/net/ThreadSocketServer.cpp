/*
 * Sets up the server's shared bounds and threads, and gives other threads the calls that send to,
 * close or stop a connection. The constructor installs default handlers. init() makes the bounds,
 * starts the worker, then starts one socket thread per record. shutdown() queues a worker job that
 * sends a stop message to every socket thread. Output for a connection goes through its
 * ConnectionOutput, or through a temporary one for a foreign socket.
 */
#include "net/ThreadSocketServer.hpp"

#include "net/ConnectionOutput.hpp"
#include "net/ServerConnection.hpp"
#include "net/ServerReports.hpp"
#include "net/SharedAllowance.hpp"
#include "net/SocketThreadRecord.hpp"
#include "net/UnsentOutput.hpp"
#include "net/WorkerBacklog.hpp"
#include "net/WorkerQueue.hpp"

#include <mutex>
#include <utility>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/thread/Thread.hpp"

namespace kestrin::net {

using rt::Dynamic;
using rt::Ref;
using rt::Socket;
using namespace server;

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
    // errorOutput is read when a report is made, not when this handler is installed, so replacing
    // it later still takes effect.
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
    // The socket may report no host; that also gives 0.
    return here ? here->get("port").asInt() : 0;
}

ThreadSocketServer::Holding ThreadSocketServer::holding() {
    // init() makes the shared bounds before it lists the threads under this lock.
    std::lock_guard<std::mutex> g(threadsLock_);
    Holding h;
    // Before the first start there are no records and the shared bounds are still null, so the
    // zeros are returned without touching them.
    if (threads_.empty()) return h;
    h.messages = backlog_->messages();
    h.inputBytes = inputBuffers_->used();
    h.unsentBytes = unsent_->bytes()->used();
    for (const auto& record : threads_) {
        h.connections += record->count.load();
        h.incompleteHeads += record->incompleteHeads.load();
    }
    return h;
}

void ThreadSocketServer::init() {
    // Each thread holds this reference, which keeps the server alive for as long as any of its
    // threads runs.
    Ref<ThreadSocketServer> self(this);
    // The bounds are rebuilt on every start from the settings as they are now.
    backlog_ = std::make_shared<WorkerBacklog>(maxQueuedMessages, maxQueuedBytes, errorOutput);
    inputBuffers_ = std::make_shared<SharedAllowance>(maxBufferedInput);
    unsent_ = std::make_shared<UnsentOutput>(maxUnsentBytes, errorOutput);
    // This is set before the worker starts, because the worker leaves its loop after any job once
    // it finds the flag false.
    threadsLive_.store(true);
    workerRunning_.store(true);
    rt::Thread::start([self] { self->runWorker(); });
    // The records are listed under threadsLock_ only after the bounds exist, which is the order
    // holding() relies on.
    std::lock_guard<std::mutex> g(threadsLock_);
    threads_.clear();
    threadsStopping_ = false;
    for (int id = 0; id < nthreads; ++id) {
        auto record = std::make_shared<SocketThreadRecord>(id);
        threads_.push_back(record);
        rt::Thread::start([self, record] { self->runThread(*record); });
    }
}

Ref<ConnectionOutput> ThreadSocketServer::outputOf(const Ref<Socket>& socket) {
    ServerConnection* c = ServerConnection::of(socket);
    return c ? c->output : Ref<ConnectionOutput>();
}

void ThreadSocketServer::shutdown() {
    {
        std::lock_guard<std::mutex> g(sockLock_);
        // The check and the set happen under sockLock_, so only one termination is ever queued. A
        // shutdown before listening only records stopAsked_.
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
        // A default Message has kind stop. threadsStopping_ is set under the same lock, so no
        // connection is handed out after the stops are sent.
        for (auto& record : self->threads_) record->send({});
    });
}

void ThreadSocketServer::closeListeningSocket() {
    Ref<Socket> listener;
    {
        std::lock_guard<std::mutex> g(sockLock_);
        // The socket is taken out under the lock and closed outside it; a second call finds it
        // null and returns.
        listener = sock_;
        sock_ = Ref<Socket>();
    }
    if (!listener) return;
    ignoringFailure([&] { listener->shutdown(true, true); });
    ignoringFailure([&] { listener->close(); });
}

void ThreadSocketServer::stopClient(const Ref<Socket>& socket) {
    if (!socket) return;
    // The shutdown comes first, then the queued output is dropped and the owning socket thread is
    // told to remove the connection. A socket that is not ours is only shut down.
    ignoringFailure([&] { socket->shutdown(true, true); });
    if (ServerConnection* c = ServerConnection::of(socket)) {
        c->output->discard();
        c->thread->send({Ref<ServerConnection>(c), Ref<Socket>(), SocketThreadRecord::Kind::remove});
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
        // Any throw, including one from making the temporary output, stops the connection and
        // reports failure.
        stopClient(socket);
        return false;
    }
}

// Only the fields and methods listed here are reachable by name through the runtime; settings such
// as idleTimeout or refusal are not among them.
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
