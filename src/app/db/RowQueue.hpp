#pragma once
// The rows a result set fetched and has not handed out: taken from the front, put back at the
// front, added at the back. The row that a look ahead put back waits in a slot of its own, which
// a reader takes without the connection's lock (`takeReady`), so reading row by row takes that
// lock once a row; the rows behind it are kept only once there are any (most result sets never
// queue one, and live as long as their connection), and taking a row moves an index instead of
// shifting the rest. Everything but `takeReady` and `hasReady` runs under the lock.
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

    // The first row when it waits in its slot, taken at once; else null. Safe without the lock:
    // the slot is filled only under it, and taking is one exchange.
    rt::Dynamic takeReady() {
        // An empty slot is seen without an exchange.
        if (!hasReady()) return rt::Dynamic();
        return rt::Dynamic(rt::Ref<rt::Object>::adopt(ready_.exchange(nullptr, std::memory_order_acq_rel)));
    }
    bool hasReady() const { return ready_.load(std::memory_order_acquire) != nullptr; }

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
        if (row.isObject()) ready_.store(row.takeObject().detach(), std::memory_order_release);
        else pushFrontOfRest(std::move(row));
    }
    // False when empty, which it may be even after `empty()` said otherwise: a reader without
    // the lock may have taken the slot's row in between.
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
    // Lets f see every row in order. The slot's row is taken out meanwhile, so that no reader
    // frees it while f looks at it; readers find the slot empty and wait for the lock.
    template <class F>
    void forEach(F&& f) {
        rt::Dynamic first = takeReady();
        if (!first.isNull()) f(first);
        if (rest_)
            for (size_t i = rest_->head; i < rest_->rows.size(); ++i) f(rest_->rows[i]);
        if (!first.isNull()) ready_.store(first.takeObject().detach(), std::memory_order_release);
    }

private:
    struct Rest {
        std::vector<rt::Dynamic> rows;  // never null
        size_t head = 0;                // the first row not taken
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
    std::atomic<rt::Object*> ready_{nullptr};  // the first row when set, with its count
    std::unique_ptr<Rest> rest_;               // the rows after it, once there were any
};

}  // namespace kestrin::db
