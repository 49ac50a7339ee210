/*
 * Implements a server connection's phase moves, its read-buffer growth against a shared allowance,
 * and the per-thread count of connections waiting on an incomplete message. Bytes drawn past the
 * first buffer size are tracked in drawn_. They are given back when an empty buffer shrinks or
 * when the connection is destroyed, and drawn_ is zeroed after each return. moveTo is the only
 * setter of the private phase shown here, and it clears the head start on leaving reading, so the
 * thread's incompleteHeads count stays matched.
 */
#include "net/ServerConnection.hpp"

#include "net/SocketThreadRecord.hpp"

namespace kestrin::net {

ServerConnection::ServerConnection(SocketThreadRecord* thread, rt::Ref<rt::Socket> socket, int size,
                                   rt::Ref<ConnectionOutput> output, std::shared_ptr<SharedAllowance> buffers)
    : thread(thread),
      socket(std::move(socket)),
      buf(rt::make<rt::Bytes>(size_t(size))),
      output(std::move(output)),
      firstSize_(size),
      buffers_(std::move(buffers)) {}

ServerConnection::~ServerConnection() {
    // Gives back what is still drawn; after shrinkEmptyBuffer this is 0.
    if (buffers_) buffers_->giveBack(drawn_);
}

bool ServerConnection::moveTo(ConnectionPhase to) {
    const ConnectionPhase from = phase();
    if (!canMove(from, to)) return false;
    if (to != ConnectionPhase::reading) setHeadStart(std::nullopt);
    // A phase that no longer cuts input discards the buffered bytes, and a grown buffer returns to
    // its first size.
    if (!cutsInput(to)) {
        bufpos = 0;
        shrinkEmptyBuffer();
    }
    phase_.store(to);
    return true;
}

bool ServerConnection::wantsInput(int maxInFlight) const {
    switch (phase()) {
        case ConnectionPhase::reading:
            return !output->pending() && !output->closing() && inFlight.load() < maxInFlight;
        case ConnectionPhase::inputClosed:
        case ConnectionPhase::lingering:
            return true;  // drained
        case ConnectionPhase::held:
        case ConnectionPhase::peerEnded:
            return false;
    }
    return false;
}

bool ServerConnection::quiet() const {
    return !headStart_ && bufpos == 0 && inFlight.load() == 0 && !output->pending() &&
           phase() != ConnectionPhase::lingering;
}

void ServerConnection::setHeadStart(std::optional<Clock::time_point> since) {
    // The count changes only when the state flips between set and unset, so repeating a call with
    // the same state leaves it alone.
    if (headStart_ && !since) thread->incompleteHeads.fetch_sub(1);
    if (!headStart_ && since) thread->incompleteHeads.fetch_add(1);
    headStart_ = since;
}

bool ServerConnection::growBuffer(int size) {
    // Example: growing a full 4096-byte buffer to 8192 draws 4096 from the allowance; a refused
    // draw leaves buf and drawn_ untouched.
    const size_t more = size_t(size - buf->length());
    if (buffers_ && !buffers_->draw(more)) return false;
    drawn_ += more;
    auto grown = rt::make<rt::Bytes>(size_t(size));
    grown->blit(0, *buf, 0, bufpos);
    buf = grown;
    return true;
}

void ServerConnection::shrinkEmptyBuffer() {
    // Only an empty buffer above its first size is replaced.
    if (bufpos > 0 || buf->length() <= firstSize_) return;
    buf = rt::make<rt::Bytes>(size_t(firstSize_));
    if (buffers_) buffers_->giveBack(drawn_);
    drawn_ = 0;
}

}  // namespace kestrin::net
