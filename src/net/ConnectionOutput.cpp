/*
 * Sends a connection's outgoing bytes: each write first tries a direct sendmsg when nothing is
 * queued, and what the socket does not take becomes Pieces (a byte buffer, or a head plus a file
 * range) on queue_. flushLocked drains the queue under lock_, called at once by append, by
 * sendQueued after the attach hook wakes the socket thread, or in a wait loop when no hook is
 * attached. queuedBytes_ counts unsent byte pieces and is mirrored into the SharedAllowance given
 * to countInto. failLocked empties the queue and shuts the socket down; later writes are dropped,
 * or throw when no hook is attached.
 */
#include "net/ConnectionOutput.hpp"

#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>

#include "net/SharedAllowance.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/IoError.hpp"

namespace kestrin::net {

// A Piece owns its descriptor, so a file piece dropped by failLocked or discard still closes it.
ConnectionOutput::Piece::~Piece() {
    if (fd >= 0) ::close(fd);
}

// The moved-from piece gets -1 so only one of the two closes the file.
ConnectionOutput::Piece::Piece(Piece&& other) noexcept
    : bytes(std::move(other.bytes)), fd(other.fd), at(other.at), end(other.end), headAt(other.headAt) {
    other.fd = -1;
}

ConnectionOutput::ConnectionOutput(rt::Ref<rt::Socket> socket, double detachedTimeoutSeconds)
    : socket_(std::move(socket)), detachedTimeoutSeconds_(detachedTimeoutSeconds) {}

// Returns the bytes still counted, so the shared total is not left charged for a gone connection.
ConnectionOutput::~ConnectionOutput() {
    if (total_) total_->giveBack(queuedBytes_);
}

void ConnectionOutput::countInto(std::shared_ptr<SharedAllowance> total) {
    std::lock_guard<std::mutex> g(lock_);
    total_ = std::move(total);
    if (total_) total_->add(queuedBytes_);
}

// Moves the shared total by the difference only: going from 100 to 40 queued bytes gives back 60.
void ConnectionOutput::setQueuedLocked(size_t bytes) {
    if (total_) {
        if (bytes > queuedBytes_) total_->add(bytes - queuedBytes_);
        else total_->giveBack(queuedBytes_ - bytes);
    }
    queuedBytes_ = bytes;
}

void ConnectionOutput::attach(std::function<void()> wake) {
    std::lock_guard<std::mutex> g(lock_);
    wake_ = std::move(wake);
}

void ConnectionOutput::writeByte(int c) {
    const char b = char(c);
    writeData(&b, 1);
}

int ConnectionOutput::writeBytes(const rt::Bytes& s, int pos, int len) {
    // Written as len > length - pos so pos + len cannot overflow: with 10 bytes, pos 8 and len 3
    // exceed the 2 left and throw.
    if (pos < 0 || len < 0 || pos > s.length() || len > s.length() - pos) rt::io::throwOutsideBounds();
    writeData(s.data() + pos, size_t(len));
    return len;
}

void ConnectionOutput::writeData(const void* data, size_t length) {
    writeParts(std::string_view(static_cast<const char*>(data), length), {});
}

// sendDirectLocked trims the views in place; false means all went out and nothing is copied,
// otherwise what is left is joined into one piece. append checks failed_ again under the lock.
void ConnectionOutput::writeParts(std::string_view first, std::string_view second) {
    if (first.empty() && second.empty()) return;
    std::string_view parts[2] = {first, second};
    {
        std::lock_guard<std::mutex> g(lock_);
        // Nothing queued ahead: what the peer takes at once goes from here, uncopied.
        if (!failed_.load() && queue_.empty() && !sendDirectLocked(parts)) return;
    }
    Piece p;
    p.bytes.reserve(parts[0].size() + parts[1].size());
    p.bytes.append(parts[0]).append(parts[1]);
    append(std::move(p));
}

// The views point into pieces, whose buffers move into the queued Pieces; each piece's offset is
// its sent length, so a 1000-byte piece with 700 left starts at 300.
void ConnectionOutput::writePieces(std::string_view head, std::vector<std::string> pieces) {
    std::vector<std::string_view> parts;
    parts.reserve(pieces.size() + 1);
    parts.push_back(head);
    parts.insert(parts.end(), pieces.begin(), pieces.end());
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!failed_.load() && queue_.empty() && !sendDirectLocked(parts)) return;
    }
    // The rest is queued as it is: the head's rest copied (it is small), each piece moved.
    std::vector<Piece> rest;
    rest.reserve(parts.size());
    if (!parts[0].empty()) {
        rest.emplace_back();
        rest.back().bytes.assign(parts[0]);
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (parts[i + 1].empty()) continue;
        rest.emplace_back();
        rest.back().at = pieces[i].size() - parts[i + 1].size();
        rest.back().bytes = std::move(pieces[i]);
    }
    append(std::move(rest));
}

// Returns true when anything is left to queue, including no descriptor or a blocked socket, false
// when all went out. Up to 64 parts go in each sendmsg, and MSG_NOSIGNAL turns a closed peer into
// an error rather than SIGPIPE.
bool ConnectionOutput::sendDirectLocked(std::span<std::string_view> parts) {
    auto held = socket_->descriptor().use();
    if (!held) return true;  // append finds out
    constexpr size_t kMostParts = 64;  // one call's share of a body in many pieces
    size_t next = 0;
    while (true) {
        while (next < parts.size() && parts[next].empty()) ++next;
        if (next == parts.size()) return false;
        iovec vector[kMostParts];
        size_t count = 0;
        for (size_t i = next; i < parts.size() && count < kMostParts; ++i)
            if (!parts[i].empty()) vector[count++] = {const_cast<char*>(parts[i].data()), parts[i].size()};
        msghdr message{};
        message.msg_iov = vector;
        message.msg_iovlen = count;
        const ssize_t n = ::sendmsg(held.fd(), &message, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return true;  // blocked, or failed: the queue's own send sees which
        }
        lastProgress_ = Clock::now();
        // Parts of 100, 50 and 200 bytes with n = 180 empty the first two and trim 30 from the
        // third; the break leaves next on that third part.
        for (size_t taken = size_t(n); taken > 0; ++next) {
            const size_t fromThis = std::min(taken, parts[next].size());
            parts[next].remove_prefix(fromThis);
            taken -= fromThis;
            if (!parts[next].empty()) break;
        }
    }
}

// With length 0 only the head is written, and p closes the file as it goes out of scope; otherwise
// headAt tracks the head's progress before the file range is sent.
void ConnectionOutput::writeFile(int fd, size_t offset, size_t length, std::string_view before) {
    Piece p;
    p.fd = fd;
    p.at = offset;
    p.end = offset + length;
    if (length == 0) {  // the piece closes the file
        writeData(before.data(), before.size());
        return;
    }
    p.bytes.assign(before);
    append(std::move(p));
}

void ConnectionOutput::append(Piece piece) {
    std::vector<Piece> one;
    one.push_back(std::move(piece));
    append(std::move(one));
}

// After a failure, pieces are dropped silently when a hook is attached and the call throws when
// none is. Only file-less pieces count toward queuedBytes_. Only an append into an empty queue
// flushes; later ones ride on the flush already under way.
void ConnectionOutput::append(std::vector<Piece> pieces) {
    if (pieces.empty()) return;
    std::function<void()> wake;
    Flush result;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (failed_.load()) {
            if (!wake_) rt::io::throwCustom(rt::Dynamic("Connection closed"));
            return;
        }
        const bool wasEmpty = queue_.empty();
        for (Piece& piece : pieces) {
            if (piece.fd < 0) setQueuedLocked(queuedBytes_ + piece.bytes.size() - piece.at);
            queue_.push_back(std::move(piece));
        }
        if (!wasEmpty) return;  // the socket thread is already on it
        lastProgress_ = Clock::now();
        // Most answers fit in the send buffer: try at once, without waiting.
        result = flushLocked();
        // pending_ records unsent bytes; a full flush clears it.
        if (result == Flush::blocked) pending_.store(true, std::memory_order_release);
        wake = wake_;
    }
    if (result == Flush::sent) return;
    if (wake) {
        wake();
        return;
    }
    // Nobody sends for us: wait for room here, each wait bounded.
    while (result == Flush::blocked) {
        {
            auto held = socket_->descriptor().use();
            if (!held || socket_->descriptor().wait(held, POLLOUT, int(detachedTimeoutSeconds_ * 1000)) !=
                             rt::net::SocketDescriptor::Wait::Ready) {
                std::lock_guard<std::mutex> g(lock_);
                failLocked();
                rt::io::throwCustom(rt::Dynamic("Write timed out"));
            }
        }
        std::lock_guard<std::mutex> g(lock_);
        result = flushLocked();
    }
    if (result == Flush::failed) rt::io::throwCustom(rt::Dynamic("Write failed"));
}

ConnectionOutput::Flush ConnectionOutput::sendQueued() {
    std::lock_guard<std::mutex> g(lock_);
    if (failed_.load()) return Flush::failed;
    return flushLocked();
}

// Works on the front piece until the queue is empty or the socket blocks. A file piece's head goes
// with MSG_MORE so it may join the file's first bytes, then sendfile sends at most 1 GiB per call;
// a 0 from sendfile means the file ended early.
ConnectionOutput::Flush ConnectionOutput::flushLocked() {
    auto held = socket_->descriptor().use();
    if (!held) {
        failLocked();
        return Flush::failed;
    }
    while (!queue_.empty()) {
        Piece& p = queue_.front();
        ssize_t n;
        if (p.fd < 0) {
            n = ::send(held.fd(), p.bytes.data() + p.at, p.bytes.size() - p.at, MSG_NOSIGNAL);
            if (n > 0) {
                p.at += size_t(n);
                setQueuedLocked(queuedBytes_ - size_t(n));
            }
        } else if (p.headAt < p.bytes.size()) {
            // The head goes out with the file's first bytes.
            n = ::send(held.fd(), p.bytes.data() + p.headAt, p.bytes.size() - p.headAt, MSG_NOSIGNAL | MSG_MORE);
            if (n > 0) {
                p.headAt += size_t(n);
                lastProgress_ = Clock::now();
                continue;
            }
        } else {
            off_t at = off_t(p.at);
            n = ::sendfile(held.fd(), p.fd, &at, std::min<size_t>(p.end - p.at, size_t(1) << 30));
            if (n > 0) p.at = size_t(at);
            if (n == 0) {  // the file shrank under us: the head promised more than there is
                failLocked();
                return Flush::failed;
            }
        }
        // A piece leaves the queue once its offset reaches its end; errno is read only after a
        // send that moved nothing.
        if (n > 0) {
            lastProgress_ = Clock::now();
            if (p.at == (p.fd < 0 ? p.bytes.size() : p.end)) queue_.pop_front();
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Flush::blocked;
        failLocked();
        return Flush::failed;
    }
    pending_.store(false, std::memory_order_release);
    return Flush::sent;
}

// Shuts both directions after dropping the queue, so the connection ends instead of waiting on
// bytes that will never come.
void ConnectionOutput::failLocked() {
    failed_.store(true);
    queue_.clear();
    setQueuedLocked(0);
    pending_.store(false, std::memory_order_release);
    socket_->shutdown(true, true);
}

// With a hook, the socket thread is woken to act on the flag; without one, every write already
// finished in its caller, so the write side is shut down at once.
void ConnectionOutput::closeWhenSent() {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> g(lock_);
        closeWhenSent_.store(true, std::memory_order_release);
        wake = wake_;
    }
    if (wake) wake();
    else if (!failed_.load()) socket_->shutdown(false, true);  // all was sent while we waited
}

ConnectionOutput::Clock::time_point ConnectionOutput::lastProgress() {
    std::lock_guard<std::mutex> g(lock_);
    return lastProgress_;
}

size_t ConnectionOutput::queuedBytes() {
    std::lock_guard<std::mutex> g(lock_);
    return queuedBytes_;
}

// Like failLocked, but the socket is left open.
void ConnectionOutput::discard() {
    std::lock_guard<std::mutex> g(lock_);
    failed_.store(true);
    queue_.clear();
    setQueuedLocked(0);
    pending_.store(false, std::memory_order_release);
}

RT_REGISTER(ConnectionOutput, "ConnectionOutput",
            [](rt::ClassBuilder<ConnectionOutput>& b) { b.extends<rt::Output>(); });

}  // namespace kestrin::net
