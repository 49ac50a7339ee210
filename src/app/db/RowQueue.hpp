#pragma once
// The rows a result set fetched and has not handed out: taken from the front, put back at the
// front, added at the back. The row that a look ahead put back waits in a slot of its own, which
// a reader may see without the connection's lock (`hasReady`), so asking again whether a row
// comes takes no lock; the rows behind it are kept only once there are any (most result sets
// never queue one, and live as long as their connection), and taking a row moves an index instead
// of shifting the rest. Everything but `hasReady` runs under the lock, so the slot is taken with
// a plain load and store: under a lock biased to its thread that takes no locked instruction.
#include <atomic>
#include <memory>
#include <vector>

#include "runtime/core/Dynamic.hpp"

namespace kestrin::db {

class RowQueue {
public:
    RowQueue() = default;
    RowQueue(const RowQueue&) = delete;
    RowQueue& operator=(const RowQueue&) = delete;
    ~RowQueue() { clear(); }

    // The first row when it waits in its slot, taken out; else null.
    rt::Dynamic takeReady() {
        rt::Object* first = ready_.load(std::memory_order_relaxed);
        if (!first) return rt::Dynamic();
        ready_.store(nullptr, std::memory_order_relaxed);
        return rt::Dynamic(rt::Ref<rt::Object>::adopt(first));
    }
    // Safe without the lock: whether a row waits in the slot, as it was a moment ago.
    bool hasReady() const { return ready_.load(std::memory_order_relaxed) != nullptr; }

    bool empty() const { return !hasReady() && restEmpty(); }
    size_t size() const { return (hasReady() ? 1 : 0) + (rest_ ? rest_->rows.size() - rest_->head : 0); }
    void clear() {
        takeReady();
        rest_.reset();
    }
    void pushBack(rt::Dynamic row) { rest().rows.push_back(std::move(row)); }
    void pushFront(rt::Dynamic row) {
        // The row in the slot comes right after the new one.
        rt::Dynamic first = takeReady();
        if (!first.isNull()) pushFrontOfRest(std::move(first));
        putFirst(std::move(row));
    }
    // The row in front, while the slot is empty (the hot path: a look ahead into an empty queue).
    [[gnu::always_inline]] void putFirst(rt::Dynamic&& row) {
        if (row.isObject()) ready_.store(row.takeObject().detach(), std::memory_order_relaxed);
        else pushFrontOfRest(std::move(row));
    }
    // False when empty.
    bool popFront(rt::Dynamic& row) {
        row = takeReady();
        if (!row.isNull()) return true;
        if (restEmpty()) return false;
        row = std::move(rest_->rows[rest_->head++]);
        if (rest_->head == rest_->rows.size()) {
            rest_->rows.clear();
            rest_->head = 0;
        }
        return true;
    }
    // Lets f see every row in order.
    template <class F>
    void forEach(F&& f) {
        if (rt::Object* first = ready_.load(std::memory_order_relaxed)) f(rt::Dynamic(first));
        if (rest_)
            for (size_t i = rest_->head; i < rest_->rows.size(); ++i) f(rest_->rows[i]);
    }

private:
    struct Rest {
        std::vector<rt::Dynamic> rows;  // never null
        size_t head = 0;  // the first row not taken
    };
    bool restEmpty() const { return !rest_ || rest_->head == rest_->rows.size(); }
    Rest& rest() {
        if (!rest_) rest_ = std::make_unique<Rest>();
        return *rest_;
    }
    void pushFrontOfRest(rt::Dynamic row) {
        Rest& r = rest();
        if (r.head > 0) r.rows[--r.head] = std::move(row);
        else r.rows.insert(r.rows.begin(), std::move(row));
    }
    std::atomic<rt::Object*> ready_{nullptr};  // the first row when set, with its reference
    std::unique_ptr<Rest> rest_;  // the rows after it, once there were any
};

}  // namespace kestrin::db
