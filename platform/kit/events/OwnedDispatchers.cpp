/*
 * Keeps a session's per-dispatcher listener counts. added and removed move a counter found through
 * index_. closeGaps compacts records_ after drops, and clearSession empties everything while
 * clearing each dispatcher outside the lock.
 */
#include "kit/events/OwnedDispatchers.hpp"

namespace nme {

void OwnedDispatchers::added(EventDispatcher& d) {
    std::lock_guard<std::mutex> g(lock_);
    // try_emplace stores the next slot number only for a dispatcher not yet indexed; for a known
    // one it only bumps the counter.
    auto [it, fresh] = index_.try_emplace(&d, records_.size());
    if (!fresh) {
        ++records_[it->second].counter;
        return;
    }
    records_.push_back({rt::Ref<EventDispatcher>(&d), 1});
}

void OwnedDispatchers::removed(EventDispatcher& d) {
    rt::Ref<EventDispatcher> dropped;  // released after the lock: its end may run code
    std::lock_guard<std::mutex> g(lock_);
    auto it = index_.find(&d);
    if (it == index_.end()) return;
    Record& r = records_[it->second];
    // A counter above zero keeps the record. At zero the Ref is moved out, which leaves a null gap
    // in records_.
    if (--r.counter > 0) return;
    dropped = std::move(r.dispatcher);
    index_.erase(it);
    // Example: 21 slots with 2 live records gives 21 > 2*2+16 = 20, so compaction runs; with 20
    // slots it waits.
    if (records_.size() > 2 * index_.size() + 16) closeGaps();
}

void OwnedDispatchers::closeGaps() {
    size_t kept = 0;
    for (auto& r : records_)
        if (r.dispatcher) {
            // Each surviving record's index entry is rewritten to its new slot, so lookups stay
            // valid after the move.
            index_[r.dispatcher.get()] = kept;
            records_[kept++] = std::move(r);
        }
    records_.resize(kept);
}

int OwnedDispatchers::counter(const EventDispatcher& d) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = index_.find(&d);
    return it == index_.end() ? 0 : records_[it->second].counter;
}

size_t OwnedDispatchers::size() const {
    std::lock_guard<std::mutex> g(lock_);
    return index_.size();
}

rt::Ref<rt::Array> OwnedDispatchers::records() const {
    auto out = rt::make<rt::Array>();
    std::lock_guard<std::mutex> g(lock_);
    for (auto& r : records_)
        if (r.dispatcher)
            out->push(rt::Dynamic(rt::makeAnon({{"dispatcher", rt::Dynamic(r.dispatcher)}, {"counter", r.counter}})));
    return out;
}

void OwnedDispatchers::clearSession(const rt::Dynamic& session) {
    EventDispatcher::removeInstance(session);
    for (;;) {
        rt::Ref<EventDispatcher> d;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (records_.empty()) return;
            d = std::move(records_.back().dispatcher);
            records_.pop_back();
            // A null entry is a gap left by removed; it is dropped with no dispatcher to clear.
            if (!d) continue;
            index_.erase(d.get());
        }
        // This runs outside lock_ because the removal hooks it causes reach removed, which takes
        // lock_ itself.
        d->removeAllEvents(true, session);
    }
}

}  // namespace nme
