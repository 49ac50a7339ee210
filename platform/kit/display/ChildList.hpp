#pragma once
// The children of a container in drawing order, in one array with room at both ends: adding or
// removing at either end costs the same whatever the length, and a change inside moves the
// shorter side. Every child remembers the slot it was put in; a change inside moves others
// without telling them, and a search for a moved child starts from where it was, so it costs
// about as far as the child moved.
#include <iterator>
#include <vector>

#include "runtime/core/Object.hpp"

namespace nme {

class DisplayObject;

class ChildList {
public:
    using Item = rt::Ref<DisplayObject>;
    using const_iterator = const Item*;
    using const_reverse_iterator = std::reverse_iterator<const Item*>;

    size_t size() const { return end_ - begin_; }
    bool empty() const { return end_ == begin_; }
    const Item* begin() const { return slots_.data() + begin_; }
    const Item* end() const { return slots_.data() + end_; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const Item& operator[](size_t i) const { return slots_[begin_ + i]; }

    void insert(size_t index, Item item);
    Item erase(size_t index);
    // The index of an object in this list (the caller knows it is here).
    size_t indexOf(const DisplayObject& child) const;
    void swap(size_t a, size_t b);
    // Moves the child at `from` to `to`, the others keeping their order.
    void move(size_t from, size_t to);
    // Empties the list, handing over its children in order.
    std::vector<Item> takeAll();

private:
    void place(size_t slot, Item item);
    size_t slotOf(const DisplayObject& child) const;
    void recentre(size_t capacity);

    std::vector<Item> slots_;
    size_t begin_ = 0, end_ = 0;
};

}  // namespace nme
