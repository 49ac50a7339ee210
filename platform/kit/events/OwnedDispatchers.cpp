#include "kit/events/OwnedDispatchers.hpp"


namespace nme {

void OwnedDispatchers::added(EventDispatcher& d) {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& r : records_)
        if (r.dispatcher.get() == &d) {
            ++r.counter;
            return;
        }
    records_.push_back({rt::Ref<EventDispatcher>(&d), 1});
}

void OwnedDispatchers::removed(EventDispatcher& d) {
    rt::Ref<EventDispatcher> dropped;  // released after the lock: its end may run code
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = records_.begin(); it != records_.end(); ++it)
        if (it->dispatcher.get() == &d) {
            if (--it->counter <= 0) {
                dropped = std::move(it->dispatcher);
                records_.erase(it);
            }
            return;
        }
}

int OwnedDispatchers::counter(const EventDispatcher& d) const {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& r : records_)
        if (r.dispatcher.get() == &d) return r.counter;
    return 0;
}

size_t OwnedDispatchers::size() const {
    std::lock_guard<std::mutex> g(lock_);
    return records_.size();
}

rt::Ref<rt::Array> OwnedDispatchers::records() const {
    auto out = rt::make<rt::Array>();
    std::lock_guard<std::mutex> g(lock_);
    for (auto& r : records_)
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
        }
        d->removeAllEvents(true, session);
    }
}

}  // namespace nme
