#pragma once
// The rows a result set fetched and has not handed out: taken from the front, put back at the
// front, added at the back. The row that a look ahead put back waits in a slot of its own, so
// reading row by row never touches the queue; an empty queue holds no memory, and taking a row
// moves an index instead of shifting the rest.
#include <vector>

#include "runtime/core/Dynamic.hpp"

namespace kestrin::db {

class RowQueue {
public:
    bool empty() const { return front_.isNull() && head_ == rows_.size(); }
    size_t size() const { return (front_.isNull() ? 0 : 1) + rows_.size() - head_; }
    void clear() {
        front_ = rt::Dynamic();
        rows_.clear();
        head_ = 0;
    }
    void pushBack(rt::Dynamic row) { rows_.push_back(std::move(row)); }
    void pushFront(rt::Dynamic row) {
        if (front_.isNull()) {
            front_ = std::move(row);
            return;
        }
        if (head_ > 0) rows_[--head_] = std::move(front_);
        else rows_.insert(rows_.begin(), std::move(front_));
        front_ = std::move(row);
    }
    rt::Dynamic popFront() {
        if (!front_.isNull()) return std::move(front_);
        rt::Dynamic row = std::move(rows_[head_++]);
        if (head_ == rows_.size()) {
            rows_.clear();
            head_ = 0;
        }
        return row;
    }
    template <class F>
    void forEach(F&& f) const {
        if (!front_.isNull()) f(front_);
        for (size_t i = head_; i < rows_.size(); ++i) f(rows_[i]);
    }

private:
    rt::Dynamic front_;  // the first row when set; rows are never null
    std::vector<rt::Dynamic> rows_;
    size_t head_ = 0;
};

}  // namespace kestrin::db
