#pragma once
// A list of values with cheap adds at both ends (`List`).
#include <deque>

#include "runtime/core/Function.hpp"

namespace rt {

class List : public Object {
    RT_CLASS(List)
public:
    List() = default;

    void add(const Dynamic& item) { items_.push_back(item); }
    void push(const Dynamic& item) { items_.push_front(item); }
    Dynamic pop();  // the first item, taken out; null when empty
    Dynamic first() const { return items_.empty() ? Dynamic() : items_.front(); }
    Dynamic last() const { return items_.empty() ? Dynamic() : items_.back(); }
    // Takes out the first item equal to `item`; false when there is none.
    bool remove(const Dynamic& item);
    bool isEmpty() const { return items_.empty(); }
    int get_length() const { return int(items_.size()); }
    void clear() { items_.clear(); }
    Ref<Object> iterator() const;
    String join(const String& separator) const;
    Ref<List> filter(const Dynamic& predicate) const;
    Ref<List> map(const Dynamic& fn) const;

    String toString() const override;  // "{a, b}"
    const std::deque<Dynamic>& items() const { return items_; }

private:
    std::deque<Dynamic> items_;
};

}  // namespace rt
