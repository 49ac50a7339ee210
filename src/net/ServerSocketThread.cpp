// The socket threads of ThreadSocketServer: each polls its connections, sends what they have
// queued, reads their input and cuts it into messages, keeps their deadlines and takes the
// messages of its inbox.
#include <algorithm>

#include "net/ConnectionOutput.hpp"
#include "net/LogBatch.hpp"
#include "net/ServerConnection.hpp"
#include "net/ServerReports.hpp"
#include "net/SocketThreadRecord.hpp"
#include "net/ThreadSocketServer.hpp"
#include "net/UnsentOutput.hpp"
#include "net/WorkerBacklog.hpp"

namespace kestrin::net {

using rt::Dynamic;
using rt::Ref;
using rt::Socket;
using rt::net::IoStatus;
using namespace server;
using Phase = ConnectionPhase;

// Runs passes until one reports a stop; a throw from a pass is logged and the loop goes on, so one
// failing step does not end the thread.
void ThreadSocketServer::runThread(SocketThreadRecord& record) {
    LogBatch::startOnThisThread();
    bool running = true;
    while (running) {
        try {
            running = loopThread(record);
        } catch (...) {
            HandledError c = handledError();
            logError(c.error, c.stack);
        }
    }
    LogBatch::flush(true);
    Ref<ThreadSocketServer> self(this);
    // The thread's end is reported on the worker; self keeps the server alive for that call.
    work([self] { self->threadEnded(); });
}

// One pass: poll, send, read, drain refused sockets, check deadlines, then take the inbox. It
// returns false only when the inbox held a stop message.
bool ThreadSocketServer::loopThread(SocketThreadRecord& record) {
    record.pass.clear();  // a pass cut short by a failure leaves nothing to the next
    const bool woken = pollThread(record);
    for (const Ref<ServerConnection>& c : record.pass.writable) c->output->sendQueued();  // a failure is dropped below
    for (const Ref<ServerConnection>& c : record.pass.readable) readReady(record, *c);
    drainRefused(record);
    record.pass.clear();  // no connection is kept past its pass
    checkDeadlines(record);
    bool stop = false;
    takeInbox(record, woken, stop);
    return !stop;
}

// Sets every connection's interest afresh each pass: input only when wantsInput allows, output
// while answers are queued. A held connection with room in flight makes the wait zero, since
// checkDeadlines cuts its buffered messages in the same pass.
bool ThreadSocketServer::pollThread(SocketThreadRecord& record) {
    auto& pass = record.pass;
    bool cutNow = false;  // messages already read wait to be cut: no waiting in poll
    for (const Ref<ServerConnection>& c : record.connections) {
        uint32_t events = c->wantsInput(maxInFlight) ? uint32_t(EPOLLIN) : 0u;
        if (c->output->pending()) events |= EPOLLOUT;
        else if (c->phase() == Phase::held && c->inFlight.load() < maxInFlight) cutNow = true;
        record.polls.watch(*c->socket, events, c.get());
    }
    const bool idle = record.connections.empty() && record.lingering.empty();
    // Example: with no connections and nothing lingering it waits until a wake (-1); with
    // connections and connectLag 0.25 it waits 250 ms, never below 1 ms.
    int timeout = idle ? -1 : cutNow ? 0 : std::max(1, int(connectLag * 1000));
    // A log batch due sooner shortens the wait, so it is flushed on time.
    if (const int logDue = LogBatch::millisUntilDue(); logDue >= 0 && (timeout < 0 || logDue < timeout))
        timeout = logDue;
    const std::vector<epoll_event>& ready = record.polls.wait(timeout);
    LogBatch::flush();
    bool woken = false;
    // Everything in the set is alive: only this thread takes it out.
    for (const epoll_event& e : ready) {
        if (ThreadPollSet::isWake(e)) {
            woken = true;
        } else if (ServerConnection* c = ThreadPollSet::connectionOf(e)) {
            if (e.events & EPOLLOUT) pass.writable.emplace_back(c);
            // Hang-ups and errors go to reading, where the receive reports the end or the failure.
            if (e.events & (EPOLLIN | EPOLLHUP | EPOLLERR)) pass.readable.emplace_back(c);
        } else {
            // Neither wake nor connection: a refused socket, watched without connection data.
            pass.drained.emplace_back(ThreadPollSet::socketOf(e));
        }
    }
    return woken;
}

// A throw while reading drops the connection before it is logged.
void ThreadSocketServer::readReady(SocketThreadRecord& record, ServerConnection& c) {
    bool kept = false;
    try {
        kept = readClientData(record, c);
    } catch (...) {
        HandledError caughtError = handledError();
        dropConnection(record, c);
        if (!isQuietReadFailure(caughtError.error)) logError(caughtError.error, caughtError.stack);
        return;
    }
    if (!kept) dropConnection(record, c);
}

// Reads and discards what refused peers still send. A receive reporting end or failure sets a zero
// deadline, so the sweep below closes that socket in this pass. Sockets already gone from the list
// are skipped.
void ThreadSocketServer::drainRefused(SocketThreadRecord& record) {
    for (const Ref<Socket>& s : record.pass.drained) {
        auto it =
            std::find_if(record.lingering.begin(), record.lingering.end(), [&](const auto& l) { return l.first == s; });
        if (it == record.lingering.end()) continue;
        uint8_t scratch[4096];
        rt::net::IoResult r = s->descriptor().receive(scratch, sizeof scratch, false, 0);
        if (r.status != IoStatus::Done && r.status != IoStatus::WouldBlock) it->second = Clock::time_point();
    }
    const auto now = Clock::now();
    // Walks backwards, so erasing index i leaves the lower indices still to visit in place.
    for (size_t i = record.lingering.size(); i-- > 0;)
        if (record.lingering[i].second <= now) endLingering(record, i);
}

// Returns false when the connection must be dropped. A full buffer doubles, capped at
// maxBufferSize: a full 4096 with a maximum of 6000 grows to 6000, and a full 6000 throws. When
// the allowance refuses, the connection is turned away but kept, so its refusal can still be sent.
bool ThreadSocketServer::readClientData(SocketThreadRecord& record, ServerConnection& c) {
    if (!cutsInput(c.phase())) return drainInput(c);
    int free = c.buf->length() - c.bufpos;
    if (free == 0) {
        int size = 2 * c.buf->length();
        if (size > maxBufferSize) {
            if (c.buf->length() >= maxBufferSize) rt::throwError(rt::String("Max buffer size reached"));
            size = maxBufferSize;
        }
        if (!c.growBuffer(size)) {
            turnAway(record, c);  // the server holds all the input it may
            return true;
        }
        free = size - c.bufpos;
    }
    const rt::net::IoResult r = c.socket->descriptor().receive(c.buf->data() + c.bufpos, size_t(free), false, 0);
    switch (r.status) {
        case IoStatus::Done:
            break;
        case IoStatus::WouldBlock:
        case IoStatus::TimedOut:
            return true;  // woken with nothing to read
        case IoStatus::Eof:
            return endOfStream(c);
        case IoStatus::Closed:
        case IoStatus::Failed:
            return false;
    }
    // Only a successful read refreshes lastActive, which the idle timeouts measure from.
    c.lastActive = Clock::now();
    c.bufpos += int(r.count);
    cutMessages(record, c, true);
    return true;
}

// For phases that no longer cut input: bytes are read and thrown away. At end of input the result
// is moveTo's, so a phase that cannot move to peerEnded is dropped.
bool ThreadSocketServer::drainInput(ServerConnection& c) {
    uint8_t scratch[4096];
    const rt::net::IoResult r = c.socket->descriptor().receive(scratch, sizeof scratch, false, 0);
    if (r.status == IoStatus::Eof) return c.moveTo(Phase::peerEnded);  // lingering: it goes now
    return r.status == IoStatus::Done || r.status == IoStatus::WouldBlock;
}

bool ThreadSocketServer::endOfStream(ServerConnection& c) {
    // What the peer asked for is still answered, then it goes; with nothing owed it goes now.
    if (c.inFlight.load() == 0 && !c.output->pending()) return false;
    c.moveTo(Phase::peerEnded);
    // clientLeft is called only when messages of this connection are still on the worker.
    if (c.inFlight.load() > 0 && clientLeft) clientLeft(c.client);
    return true;
}

namespace {

// The end of a message's handler on the worker, also when it throws: its bytes leave the backlog
// and it leaves its connection's messages in flight.
struct MessageHandled {
    // Its destructor runs on the worker after the handler, whether the handler returns or throws.
    ServerConnection& c;
    // Refers to the weak pointer captured by the worker's closure, which outlives this object.
    const std::weak_ptr<ThreadWake>& wake;
    int most;
    WorkerBacklog& backlog;
    int bytes;
    ~MessageHandled() {
        backlog.release(size_t(bytes));
        // Its thread may read again, or release a peer that has ended its stream.
        const int before = c.inFlight.fetch_sub(1);
        // Rings only on the crossings that matter: going from most to one less frees room to read
        // again, and the last message of an ended peer lets it be released. With most 4, a count
        // falling from 4 to 3 rings and one falling from 3 to 2 does not.
        if (before == most || (before == 1 && c.phase() == Phase::peerEnded))
            if (auto w = wake.lock()) w->ring();
    }
};

}  // namespace

// Returns false when the message may not be queued, because unsent output is too large overall or
// the worker backlog is full. An at-once handler is tried only when nothing of this connection is
// on the worker, so it cannot overtake earlier messages; otherwise the message goes to the worker
// with its bytes charged to the backlog.
bool ThreadSocketServer::deliverMessage(SocketThreadRecord& record, ServerConnection& c, const Dynamic& msg,
                                        int bytes) {
    if (!unsent_->admits()) return false;
    if (clientMessageAtOnce && c.inFlight.load() == 0 && handledAtOnce(clientMessageAtOnce, c.client, msg)) return true;
    if (!backlog_->admit(size_t(bytes))) return false;
    c.inFlight.fetch_add(1);
    // The closure keeps the connection alive until the handler ends; MessageHandled undoes both
    // the backlog admit and the in-flight count.
    work([handler = clientMessage, client = c.client, msg, keep = Ref<ServerConnection>(&c),
          wake = std::weak_ptr<ThreadWake>(record.wake), most = maxInFlight, backlog = backlog_, bytes] {
        MessageHandled handled{*keep, wake, most, *backlog, bytes};
        if (handler) handler(client, msg);
    });
    return true;
}

// Cuts at most maxInFlight minus inFlight messages. Afterwards the phase tells why cutting
// stopped: held when the room ran out with bytes left, reading otherwise, and inputClosed after
// the last message or a refusal. fresh marks cuts that follow new input.
void ThreadSocketServer::cutMessages(SocketThreadRecord& record, ServerConnection& c, bool fresh) {
    const int room = maxInFlight - c.inFlight.load();
    if (room <= 0) {
        // No room: bytes left wait as held; an empty buffer simply reads on.
        c.moveTo(c.bufpos > 0 ? Phase::held : Phase::reading);
        return;
    }
    int taken = 0;
    bool last = false;
    bool refused = false;
    c.bufpos = takeMessages(
        c.client, *c.buf, c.bufpos,
        [&](const Dynamic& msg, int bytes) {
            ++taken;
            refused = !deliverMessage(record, c, msg, bytes);
            return !refused;
        },
        room, &last);
    if (refused) {
        turnAway(record, c);
        return;
    }
    if (last) {
        c.moveTo(Phase::inputClosed);
        return;
    }
    // Example: room 2, two messages cut and 10 bytes left gives held, and no head clock starts,
    // since that wait is the server's, not the peer's.
    const bool heldBack = taken == room && c.bufpos > 0;
    c.moveTo(heldBack ? Phase::held : Phase::reading);
    c.shrinkEmptyBuffer();
    // Leftover bytes start the head clock when none runs, or restart it when new input completed a
    // message, so headTimeout measures only the current incomplete message.
    if (c.bufpos == 0) c.setHeadStart(std::nullopt);
    else if (!heldBack && (!c.headStart() || (fresh && taken > 0))) c.setHeadStart(Clock::now());
}

// Stops reading, then queues the refusal text and a close once it is sent; a failing write is
// ignored and the close still follows.
void ThreadSocketServer::turnAway(SocketThreadRecord&, ServerConnection& c) {
    c.moveTo(Phase::inputClosed);
    Ref<ConnectionOutput> out = c.output;
    auto answer = [out, text = refusal] {
        if (!text.empty()) ignoringFailure([&] { out->writeData(text.data(), text.size()); });
        out->closeWhenSent();
    };
    // Its earlier messages are answered first: the refusal queues behind them.
    if (c.inFlight.load() == 0) answer();
    else work(answer);
}

// True means the handler took the message; a throw also counts as taken and is logged, so the
// message is not handed on again.
bool ThreadSocketServer::handledAtOnce(const std::function<bool(const Dynamic&, const Dynamic&)>& handler,
                                       const Dynamic& client, const Dynamic& msg) {
    try {
        return handler(client, msg);
    } catch (...) {
        HandledError c = handledError();  // the handler has answered what it could, as the worker's would
        logError(c.error, c.stack);
        return true;
    }
}

// For callers that take every message: each is delivered and none is refused.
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

// Returns the bytes left, moved to the front of buf. Each message consumes at least 1 byte and at
// most what remains, so a bad length can neither loop nor overrun. A refused message still counts
// as consumed. Example: len 100, a 30-byte message, then an incomplete one: pos 30, and 70 bytes
// are moved to 0 and returned.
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

// Publishes the oldest lastActive among quiet connections, read by the accepting thread when
// choosing a thread to evict from; it is time_point::max when none is quiet.
void ThreadSocketServer::checkDeadlines(SocketThreadRecord& record) {
    const auto now = Clock::now();
    Clock::time_point oldestIdle = Clock::time_point::max();
    // Backwards, since dropping index i shifts only the entries after it.
    for (size_t i = record.connections.size(); i-- > 0;) {
        const Ref<ServerConnection> c = record.connections[i];
        if (c->quiet()) oldestIdle = std::min(oldestIdle, c->lastActive);
        if (!keepsConnection(record, *c, now)) dropConnection(record, i, true);
    }
    record.oldestIdle.store(oldestIdle.time_since_epoch().count());
}

// False drops the connection. The checks run in this order: failed output, finished output
// starting a linger, the linger deadline, sending stalled past writeTimeout, an ended peer
// awaiting its messages, held messages to cut, then the head and idle timeouts.
bool ThreadSocketServer::keepsConnection(SocketThreadRecord& record, ServerConnection& c, Clock::time_point now) {
    ConnectionOutput& out = *c.output;
    if (out.failed()) return false;
    if (out.readyToClose() && c.phase() != Phase::lingering) {
        // Answered and done: say so, and drain what the peer still sends so it is not reset.
        c.socket->shutdown(false, true);
        // An ended peer has nothing left to drain, so it goes at once.
        if (c.phase() == Phase::peerEnded) return false;
        c.moveTo(Phase::lingering);
        c.lingerUntil = now + seconds(lingerTimeout);
    }
    if (c.phase() == Phase::lingering) return now < c.lingerUntil;
    // Pending output is kept while it progressed within writeTimeout; shutBoth always returns
    // false.
    if (out.pending()) return now - out.lastProgress() <= seconds(writeTimeout) || shutBoth(c);
    if (c.phase() == Phase::peerEnded) return c.inFlight.load() > 0;
    // Cuts only what is already buffered (fresh false), so the head clock is not restarted.
    if (c.phase() == Phase::held && c.inFlight.load() < maxInFlight) {
        try {
            cutMessages(record, c, false);
        } catch (...) {
            HandledError caughtError = handledError();
            if (!isQuietReadFailure(caughtError.error)) logError(caughtError.error, caughtError.stack);
            return false;
        }
    }
    if (c.headStart() && now - *c.headStart() > seconds(headTimeout)) return shutBoth(c);
    // Idle time counts only when no messages are on the worker; an idleTimeout of 0 or less turns
    // it off.
    if (idleTimeout > 0 && c.inFlight.load() == 0 && now - c.lastActive > seconds(idleTimeout)) return shutBoth(c);
    return true;
}

// Returns false so callers can shut and drop in one expression.
bool ThreadSocketServer::shutBoth(ServerConnection& c) {
    c.socket->shutdown(true, true);
    return false;
}

// Applies the messages in order; a stop ends at once, and the messages after it in the batch are
// not applied.
void ThreadSocketServer::takeInbox(SocketThreadRecord& record, bool woken, bool& stop) {
    using Kind = SocketThreadRecord::Kind;
    for (SocketThreadRecord::Message& m : record.takeMessages(woken)) {
        switch (m.kind) {
            case Kind::stop:
                stopThread(record);
                stop = true;
                return;
            case Kind::addEvicting:
                record.connections.push_back(m.connection);
                // The newcomer has no head start yet and evictLongIdle skips the last entry, so it
                // is never the one evicted.
                if (!evictIncompleteHead(record) && !evictLongIdle(record)) {
                    // Nothing to make room with after all: the newcomer is answered and released.
                    Socket& s = *m.connection->socket;
                    if (!refusal.empty()) s.descriptor().send(refusal.data(), refusal.size(), false, 0);
                    s.shutdown(true, true);
                    dropConnection(record, record.connections.size() - 1, true);
                }
                break;
            case Kind::add:
                record.connections.push_back(m.connection);
                break;
            case Kind::linger:
                // At most kMostLingering refused sockets wait; the oldest, which is first, is
                // closed to make room.
                if (record.lingering.size() >= kMostLingering) endLingering(record, 0);
                record.lingering.emplace_back(m.refused, Clock::now() + seconds(lingerTimeout));
                record.polls.watch(*m.refused, EPOLLIN);
                break;
            case Kind::remove:
                dropConnection(record, *m.connection);
                break;
        }
    }
}

// Evicts the connection whose incomplete message began earliest; false when none has one.
bool ThreadSocketServer::evictIncompleteHead(SocketThreadRecord& record) {
    const auto& all = record.connections;
    size_t oldest = all.size();
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i]->headStart()) continue;
        if (oldest == all.size() || *all[i]->headStart() < *all[oldest]->headStart()) oldest = i;
    }
    return evict(record, oldest);
}

// Evicts the quiet connection silent longest, and only if it has been silent for
// crowdedIdleTimeout.
bool ThreadSocketServer::evictLongIdle(SocketThreadRecord& record) {
    const auto longSilent = Clock::now() - seconds(crowdedIdleTimeout);
    const auto& all = record.connections;
    size_t oldest = all.size();
    Clock::time_point since = Clock::time_point::max();
    for (size_t i = 0; i + 1 < all.size(); ++i) {  // the newcomer is last
        const ServerConnection& c = *all[i];
        if (c.quiet() && c.lastActive <= longSilent && c.lastActive < since) {
            since = c.lastActive;
            oldest = i;
        }
    }
    return evict(record, oldest);
}

bool ThreadSocketServer::evict(SocketThreadRecord& record, size_t index) {
    // An index equal to the size means the search found nothing.
    if (index >= record.connections.size()) return false;
    record.connections[index]->socket->shutdown(true, true);
    dropConnection(record, index, true);
    return true;
}

void ThreadSocketServer::endLingering(SocketThreadRecord& record, size_t index) {
    // The local Ref keeps the socket alive after its entry is erased, until it is closed.
    Ref<Socket> socket = record.lingering[index].first;
    record.lingering.erase(record.lingering.begin() + std::ptrdiff_t(index));
    record.polls.forget(*socket);
    socket->close();
}

void ThreadSocketServer::dropConnection(SocketThreadRecord& record, ServerConnection& c) {
    auto it = std::find(record.connections.begin(), record.connections.end(), Ref<ServerConnection>(&c));
    if (it != record.connections.end()) dropConnection(record, size_t(it - record.connections.begin()), true);
}

// Detaches the connection from the thread, the poll set, its count and the buffer allowance at
// once. The client's disconnect runs later on the worker unless queueDisconnect is false.
void ThreadSocketServer::dropConnection(SocketThreadRecord& record, size_t index, bool queueDisconnect) {
    const Ref<ServerConnection> c = record.connections[index];
    record.connections.erase(record.connections.begin() + std::ptrdiff_t(index));
    record.polls.forget(*c->socket);
    record.count.fetch_sub(1);
    c->setHeadStart(std::nullopt);
    c->bufpos = 0;
    c->shrinkEmptyBuffer();  // its room is free now, not once the worker releases the client
    c->output->discard();
    if (c->inFlight.load() > 0 && clientLeft) clientLeft(c->client);
    if (!queueDisconnect) return;
    Ref<ThreadSocketServer> self(this);
    work([self, socket = c->socket, client = c->client] { self->doClientDisconnected(socket, client); });
}

// Closes every connection and lingering socket of the thread, calling clientDisconnected directly
// instead of through the worker. Clearing custom unlinks each socket from its connection.
void ThreadSocketServer::stopThread(SocketThreadRecord& record) {
    while (!record.connections.empty()) {
        const Ref<ServerConnection> c = record.connections.back();
        dropConnection(record, record.connections.size() - 1, false);
        ignoringFailure([&] { c->socket->shutdown(true, true); });
        ignoringFailure([&] { c->socket->close(); });
        c->socket->setCustom(Dynamic());
        try {
            clientDisconnected(c->client);
        } catch (...) {
            HandledError caughtError = handledError();
            logError(caughtError.error, caughtError.stack);  // the others still get theirs
        }
    }
    while (!record.lingering.empty()) endLingering(record, record.lingering.size() - 1);
}

}  // namespace kestrin::net
