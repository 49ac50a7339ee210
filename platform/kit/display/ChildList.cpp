#include "kit/display/ChildList.hpp"

#include <algorithm>
#include <utility>

#include "kit/display/DisplayObject.hpp"

namespace nme {

void ChildList::place(size_t slot, Item item) {
    item->childSlot_ = slot;
    slots_[slot] = std::move(item);
}

void ChildList::recentre(size_t capacity) {
    std::vector<Item> grown(capacity);
    const size_t n = size(), first = (capacity - n) / 2;
    for (size_t i = 0; i < n; ++i) {
        grown[first + i] = std::move(slots_[begin_ + i]);
        grown[first + i]->childSlot_ = first + i;
    }
    slots_ = std::move(grown);
    begin_ = first;
    end_ = first + n;
}

void ChildList::insert(size_t index, Item item) {
    const size_t n = size();
    const bool towardFront = index < n - index;
    // The cheaper side has no room: make room on both sides, which lasts for the next n/2.
    if (towardFront ? begin_ == 0 : end_ == slots_.size()) recentre(std::max<size_t>(8, 2 * (n + 1) + 2));
    auto at = slots_.begin() + long(begin_ + index);
    if (towardFront) {
        std::move(slots_.begin() + long(begin_), at, slots_.begin() + long(begin_) - 1);
        --begin_;
        place(begin_ + index, std::move(item));
    } else {
        std::move_backward(at, slots_.begin() + long(end_), slots_.begin() + long(end_) + 1);
        ++end_;
        place(begin_ + index, std::move(item));
    }
}

ChildList::Item ChildList::erase(size_t index) {
    const size_t n = size();
    auto at = slots_.begin() + long(begin_ + index);
    Item out = std::move(*at);
    if (index < n - 1 - index) {
        std::move_backward(slots_.begin() + long(begin_), at, at + 1);
        ++begin_;
    } else {
        std::move(at + 1, slots_.begin() + long(end_), at);
        --end_;
    }
    return out;
}

size_t ChildList::slotOf(const DisplayObject& child) const {
    const size_t hint = std::clamp(child.childSlot_, begin_, end_ - 1);
    // Outward from where the child was put: it moved as far as it is from there.
    for (size_t d = 0; hint >= begin_ + d || hint + d < end_; ++d) {
        if (hint + d < end_ && slots_[hint + d].get() == &child) return hint + d;
        if (hint >= begin_ + d && slots_[hint - d].get() == &child) return hint - d;
    }
    return end_;  // not here: the caller's promise was broken
}

size_t ChildList::indexOf(const DisplayObject& child) const {
    const size_t slot = slotOf(child);
    child.childSlot_ = slot;
    return slot - begin_;
}

void ChildList::swap(size_t a, size_t b) {
    std::swap(slots_[begin_ + a], slots_[begin_ + b]);
    slots_[begin_ + a]->childSlot_ = begin_ + a;
    slots_[begin_ + b]->childSlot_ = begin_ + b;
}

void ChildList::move(size_t from, size_t to) {
    auto first = slots_.begin() + long(begin_);
    if (from < to) std::rotate(first + long(from), first + long(from) + 1, first + long(to) + 1);
    else std::rotate(first + long(to), first + long(from), first + long(from) + 1);
    slots_[begin_ + to]->childSlot_ = begin_ + to;
}

std::vector<ChildList::Item> ChildList::takeAll() {
    std::vector<Item> all(std::make_move_iterator(slots_.begin() + long(begin_)),
                          std::make_move_iterator(slots_.begin() + long(end_)));
    slots_.clear();
    begin_ = end_ = 0;
    return all;
}

}  // namespace nme
