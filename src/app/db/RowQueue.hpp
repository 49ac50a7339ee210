#pragma once
// The rows a result set fetched and has not handed out: taken from the front, put back at the
// front, added at the back. The row that a look ahead put back waits in a slot of its own, which
// a reader takes without the connection's lock (`takeReady`), so reading row by row takes that
// lock once a row; an empty queue holds no memory, and taking a row moves an index instead of
// shifting the rest. Everything but `takeReady` and `hasReady` runs under the lock.
#include <atomic>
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

    bool empty() const { return !hasReady() && head_ == rows_.size(); }
    size_t size() const { return (hasReady() ? 1 : 0) + rows_.size() - head_; }
    void clear() {
        takeReady();
        rows_.clear();
        head_ = 0;
    }
    void pushBack(rt::Dynamic row) { rows_.push_back(std::move(row)); }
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
        if (head_ == rows_.size()) return false;
        row = std::move(rows_[head_++]);
        if (head_ == rows_.size()) {
            rows_.clear();
            head_ = 0;
        }
        return true;
    }
    // Lets f see every row in order. The slot's row is taken out meanwhile, so that no reader
    // frees it while f looks at it; readers find the slot empty and wait for the lock.
    template <class F>
    void forEach(F&& f) {
        rt::Dynamic first = takeReady();
        if (!first.isNull()) f(first);
        for (size_t i = head_; i < rows_.size(); ++i) f(rows_[i]);
        if (!first.isNull()) ready_.store(first.takeObject().detach(), std::memory_order_release);
    }

private:
    void pushFrontOfRest(rt::Dynamic row) {
        if (head_ > 0) rows_[--head_] = std::move(row);
        else rows_.insert(rows_.begin(), std::move(row));
    }
    std::atomic<rt::Object*> ready_{nullptr};  // the first row when set, with its count
    std::vector<rt::Dynamic> rows_;            // the rows after it; rows are never null
    size_t head_ = 0;
};

}  // namespace kestrin::db
