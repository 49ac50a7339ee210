#pragma once
// A thread-safe queue of values: add at the back, push at the front, pop from the front.
#include <condition_variable>
#include <deque>
#include <mutex>

#include "runtime/core/Class.hpp"

namespace rt {

class Deque : public Object {
    RT_CLASS(Deque)
public:
    void add(const Dynamic& v);
    // add, while fewer than `most` values wait; false, and nothing added, once that many do.
    bool addBelow(const Dynamic& v, size_t most);
    void push(const Dynamic& v);
    // The front value; with `block` it waits for one, otherwise an empty queue gives null.
    Dynamic pop(bool block);
    size_t size() const;
    // Drops every value; they go once the lock is released.
    void clear();

private:
    Dynamic takeFront();  // with the lock held, on a non-empty queue
    mutable std::mutex lock_;
    std::condition_variable filled_;
    std::deque<Dynamic> items_;
};

}  // namespace rt
