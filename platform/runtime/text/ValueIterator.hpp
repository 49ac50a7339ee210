#pragma once
// An iterator over a snapshot of values: what List, Xml and the templates hand out, so that a
// change to the source while iterating never invalidates the walk.
#include <vector>

#include "runtime/core/Dynamic.hpp"

namespace rt {

class ValueIterator : public Object {
    RT_CLASS(ValueIterator)
public:
    explicit ValueIterator(std::vector<Dynamic> items) : items_(std::move(items)) {}

    bool hasNext() const { return next_ < items_.size(); }
    // Null once the items are used up.
    Dynamic next() { return next_ < items_.size() ? items_[next_++] : Dynamic(); }

private:
    std::vector<Dynamic> items_;
    size_t next_ = 0;
};

}  // namespace rt
