#pragma once
// The children of a container in drawing order. They sit in blocks of at most kBlock, whose
// lengths a Fenwick tree sums, so reaching a child by index, finding a child's index, and
// adding, removing or moving a child anywhere each cost about a block's length plus log n,
// however long the list. The last block stays out of the tree (its start is the size less its
// length) and the first starts at 0, so the ends cost what a plain array's do, and a list of
// one block does no tree work at all. Every child remembers its block and where in it it was
// put (a change in the block moves it by at most the block's length). A long list searched by
// name twice with no change between keeps the first child of each name until its next change.
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

#include "runtime/core/Object.hpp"
#include "runtime/core/String.hpp"

namespace nme {

class DisplayObject;

struct ChildBlock {
    std::vector<rt::Ref<DisplayObject>> items;
    size_t at = 0;  // its place among the list's blocks
};

class ChildList {
public:
    using Item = rt::Ref<DisplayObject>;

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = const Item*;
        using reference = const Item&;

        const_iterator() = default;
        reference operator*() const { return *item_; }
        pointer operator->() const { return item_; }
        const_iterator& operator++();
        const_iterator& operator--();
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        const_iterator operator--(int) {
            const_iterator was = *this;
            --*this;
            return was;
        }
        bool operator==(const const_iterator& o) const { return block_ == o.block_ && item_ == o.item_; }

    private:
        friend class ChildList;
        using BlockPtr = const std::unique_ptr<ChildBlock>*;
        const_iterator(BlockPtr block, BlockPtr last);
        const_iterator(BlockPtr block, BlockPtr last, size_t offset)
            : block_(block), last_(last), item_((*block)->items.data() + offset) {}
        BlockPtr block_ = nullptr, last_ = nullptr;
        const Item* item_ = nullptr;  // null at the end
    };
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    ChildList() = default;
    ChildList(const ChildList&) = delete;  // its children point back at its blocks
    ChildList& operator=(const ChildList&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return {blocks_.data(), blocks_.data() + blocks_.size()}; }
    const_iterator end() const { return {blocks_.data() + blocks_.size(), blocks_.data() + blocks_.size()}; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const Item& operator[](size_t i) const;
    // Where the child at an index is, to read on in order from there.
    const_iterator at(size_t i) const;

    void insert(size_t index, Item item);
    Item erase(size_t index);
    // The index of an object in this list (the caller knows it is here).
    size_t indexOf(const DisplayObject& child) const;
    void swap(size_t a, size_t b);
    // Moves the child at `from` to `to`, the others keeping their order.
    void move(size_t from, size_t to);
    // Empties the list, handing over its children in order.
    std::vector<Item> takeAll();
    // The first child in order with this name, or null.
    DisplayObject* firstNamed(const rt::String& name) const;
    // A child of this list has a new name.
    void renamed() { changed(); }

private:
    // Where an index lies: its block and its place in that block.
    struct Place {
        size_t block, offset;
    };
    Place locate(size_t index) const;
    size_t blockStart(size_t block) const;
    void addToCount(size_t block, bool grew);
    void reindexBlocks();
    void putIn(size_t index, Item item);
    Item takeOut(size_t index);
    void splitIfFull(size_t block);
    void dropOrMerge(size_t block);

    size_t lastStart() const { return size_ - blocks_.back()->items.size(); }
    size_t treePrefix(size_t blocks) const;
    void pushBlock();
    void popBlock();
    void changed() {
        if (named_) firstByName_.clear();
        named_ = asked_ = false;
    }

    // A shorter list is read for a name; from this many on the second search in a row builds
    // an index, good until the list changes.
    static constexpr size_t kNamedFrom = 64;
    void indexAllNames() const;

    std::vector<std::unique_ptr<ChildBlock>> blocks_;
    // Fenwick tree of the lengths of the blocks but the last, from 1 (as long as blocks_).
    std::vector<size_t> counts_;
    size_t size_ = 0;
    mutable bool asked_ = false;  // searched by name since the last change
    mutable bool named_ = false;  // firstByName_ holds the list as it stands
    mutable std::unordered_map<rt::String, DisplayObject*, rt::StringHash, rt::StringEq> firstByName_;
};

}  // namespace nme
