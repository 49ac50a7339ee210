// The worker thread of ThreadSocketServer: it runs the jobs of its queue in order (connection
// set-ups, messages, disconnects, error reports, the steps of a termination).
#include <mutex>

#include "net/LogBatch.hpp"
#include "net/ServerReports.hpp"
#include "net/ThreadSocketServer.hpp"
#include "net/WorkerQueue.hpp"

namespace kestrin::net {

using rt::Dynamic;
using rt::Ref;
using rt::Socket;
using namespace server;

namespace {
thread_local const ThreadSocketServer* workerOf = nullptr;
}  // namespace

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
            HandledError c = handledError();
            logError(c.error, c.stack);
        }
        try {
            if (afterEvent) afterEvent();
        } catch (...) {
            HandledError c = handledError();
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

void ThreadSocketServer::doClientDisconnected(const Ref<Socket>& socket, const Dynamic& client) {
    ignoringFailure([&] { socket->close(); });
    socket->setCustom(Dynamic());  // the client value may hold the socket: break the cycle
    clientDisconnected(client);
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

}  // namespace kestrin::net
