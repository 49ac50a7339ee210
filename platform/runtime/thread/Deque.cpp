/*
 * A mutex-guarded std::deque with one condition variable: each insertion notifies one waiter after
 * unlocking, and pop rechecks under the lock, so a waiter beaten to an item waits again.
 */
#include "runtime/thread/Deque.hpp"

#include "runtime/core/Blocking.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace rt {

void Deque::add(const Dynamic& v) {
    {
        std::lock_guard<std::mutex> g(lock_);
        items_.push_back(v);
    }
    // Notified outside the lock so the woken popper need not block on it at once; one item wakes
    // one waiter.
    filled_.notify_one();
}

bool Deque::addBelow(const Dynamic& v, size_t most) {
    {
        std::lock_guard<std::mutex> g(lock_);
        // With most = 3 and three values queued, this refuses; most = 0 always refuses.
        if (items_.size() >= most) return false;
        items_.push_back(v);
    }
    filled_.notify_one();
    return true;
}

void Deque::push(const Dynamic& v) {
    {
        std::lock_guard<std::mutex> g(lock_);
        items_.push_front(v);
    }
    filled_.notify_one();
}

Dynamic Deque::pop(bool block) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!items_.empty()) return takeFront();
        if (!block) return Dynamic();
    }
    // Release VM locks before waiting, and never hold the queue's lock while taking them back.
    BlockingRegion region(lock_, filled_);
    std::unique_lock<std::mutex> g(lock_);
    filled_.wait(g, [&] { return !items_.empty() || region.stopped(); });
    region.throwIfStopped();  // the items stay for whoever reads next
    return takeFront();
}

Dynamic Deque::takeFront() {
    Dynamic v = std::move(items_.front());
    items_.pop_front();
    return v;
}

size_t Deque::size() const {
    std::lock_guard<std::mutex> g(lock_);
    return items_.size();
}

void Deque::clear() {
    // Declared before the guard so it is destroyed after the guard unlocks, running the values'
    // destructors outside the lock.
    std::deque<Dynamic> dropped;
    std::lock_guard<std::mutex> g(lock_);
    dropped.swap(items_);
}

RT_REGISTER(Deque, "sys.thread.Deque", [](ClassBuilder<Deque>& b) {
    // Made to be shared: its queue locks.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.constructor<>().method<&Deque::add>("add(v)").method<&Deque::push>("push(v)").method<&Deque::pop>("pop(block)");
});

}  // namespace rt
