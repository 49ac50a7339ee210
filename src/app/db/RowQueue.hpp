#pragma once
// The rows a result set fetched and has not handed out: taken from the front, put back at the
// front, added at the back. An empty queue holds no memory, and taking a row moves an index
// instead of shifting the rest.
#include <vector>

#include "runtime/core/Dynamic.hpp"

namespace kestrin::db {

class RowQueue {
public:
    bool empty() const { return head_ == rows_.size(); }
    size_t size() const { return rows_.size() - head_; }
    void clear() {
        rows_.clear();
        head_ = 0;
    }
    void pushBack(rt::Dynamic row) { rows_.push_back(std::move(row)); }
    void pushFront(rt::Dynamic row) {
        if (head_ > 0) rows_[--head_] = std::move(row);
        else rows_.insert(rows_.begin(), std::move(row));
    }
    rt::Dynamic popFront() {
        rt::Dynamic row = std::move(rows_[head_++]);
        if (empty()) clear();
        return row;
    }
    template <class F>
    void forEach(F&& f) const {
        for (size_t i = head_; i < rows_.size(); ++i) f(rows_[i]);
    }

private:
    std::vector<rt::Dynamic> rows_;
    size_t head_ = 0;
};

}  // namespace kestrin::db
