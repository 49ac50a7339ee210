/*
 * Keeps a display object's children in order in blocks of at most 128, so an insert or removal
 * shifts one block and not the whole list. A Fenwick tree in counts_ sums the lengths of every
 * block but the last, which lastStart() places, so an index finds its block in logarithmic steps.
 * Each child records its block and a slot hint, which lets indexOf find it without scanning the
 * list. firstNamed switches to a name index once searches repeat on a large enough list.
 */
#include "kit/display/ChildList.hpp"

#include <algorithm>
#include <bit>
#include <utility>

#include "kit/display/DisplayObject.hpp"

namespace nme {

namespace {

// A block over full splits in two halves (appending to a full last one starts another);
// neighbours that fit in half a block join.
constexpr size_t kBlock = 128;

}  // namespace

// item_ is null at the end. Stepping relies on no block being empty, which dropOrMerge keeps by
// removing emptied ones.
ChildList::const_iterator::const_iterator(BlockPtr block, BlockPtr last)
    : block_(block), last_(last), item_(block != last ? (*block)->items.data() : nullptr) {}

ChildList::const_iterator& ChildList::const_iterator::operator++() {
    if (++item_ == (*block_)->items.data() + (*block_)->items.size()) {
        ++block_;
        item_ = block_ != last_ ? (*block_)->items.data() : nullptr;
    }
    return *this;
}

ChildList::const_iterator& ChildList::const_iterator::operator--() {
    // From the end, or from a block's first item, it moves to the previous block's one-past-last
    // item before the decrement.
    if (block_ == last_ || item_ == (*block_)->items.data()) {
        --block_;
        item_ = (*block_)->items.data() + (*block_)->items.size();
    }
    --item_;
    return *this;
}

ChildList::Place ChildList::locate(size_t index) const {
    // The first and the last block need no tree walk, and with a single block every index is in
    // the first.
    if (blocks_.size() == 1 || index < blocks_.front()->items.size()) return {0, index};
    if (const size_t last = lastStart(); index >= last) return {blocks_.size() - 1, index - last};
    // Only the tree's blocks are left: the answer is below the last.
    const size_t tree = blocks_.size() - 1;
    size_t block = 0;
    // Descends by powers of two, taking each entry whose sum still fits in index. For example,
    // blocks of 100, 50, 60 and 10 give entries 100, 150 and 60. Index 170 then takes entry 2
    // (150), leaving 20, skips entry 3 (60 > 20), and lands in block 2 at offset 20.
    for (size_t step = std::bit_floor(tree); step; step >>= 1)
        if (block + step <= tree && counts_[block + step] <= index) {
            block += step;
            index -= counts_[block];
        }
    return {block, index};
}

size_t ChildList::treePrefix(size_t blocks) const {
    size_t start = 0;
    // Fenwick prefix sum: the total length of the first `blocks` blocks, each step dropping the
    // lowest set bit.
    for (size_t k = blocks; k > 0; k &= k - 1) start += counts_[k];
    return start;
}

size_t ChildList::blockStart(size_t block) const {
    if (block == 0) return 0;
    return block + 1 == blocks_.size() ? lastStart() : treePrefix(block);
}

void ChildList::addToCount(size_t block, bool grew) {
    // ~k + 1 is -k, so k & -k is the lowest set bit. For the last block, block + 1 equals
    // counts_.size() and nothing changes, since its length stays out of the tree.
    for (size_t k = block + 1; k < counts_.size(); k += k & (~k + 1)) grew ? ++counts_[k] : --counts_[k];
}

void ChildList::reindexBlocks() {
    // Rebuilds the tree in one pass after a split, erase or merge, and resets each block's at.
    // Slot 0 stays unused and the last block is left out.
    counts_.assign(blocks_.size(), 0);
    for (size_t k = 1; k <= blocks_.size(); ++k) {
        blocks_[k - 1]->at = k - 1;
        if (k == blocks_.size()) break;
        counts_[k] += blocks_[k - 1]->items.size();
        if (size_t up = k + (k & (~k + 1)); up < counts_.size()) counts_[up] += counts_[k];
    }
}

void ChildList::pushBlock() {
    // The last block joins the tree: its entry sums the blocks it covers, all before it.
    if (const size_t k = blocks_.size(); k > 0) counts_.push_back(size_ - treePrefix(k - (k & (~k + 1))));
    else counts_.assign(1, 0);
    blocks_.push_back(std::make_unique<ChildBlock>());
    blocks_.back()->at = blocks_.size() - 1;
}

void ChildList::popBlock() {
    // The block before the last leaves the tree; no entry below its own covers it.
    blocks_.pop_back();
    counts_.pop_back();
}

const ChildList::Item& ChildList::operator[](size_t i) const {
    const Place p = locate(i);
    return blocks_[p.block]->items[p.offset];
}

ChildList::const_iterator ChildList::at(size_t i) const {
    if (i == size_) return end();
    const Place p = locate(i);
    return {blocks_.data() + p.block, blocks_.data() + blocks_.size(), p.offset};
}

void ChildList::putIn(size_t index, Item item) {
    // Appending to a full last block starts another rather than splitting it.
    if (index == size_ && (blocks_.empty() || blocks_.back()->items.size() >= kBlock)) pushBlock();
    // Appends land after the last block's items. A middle insert shifts the later items of its
    // block and leaves their slot hints one low, which indexOf corrects.
    const Place p = index == size_ ? Place{blocks_.size() - 1, blocks_.back()->items.size()} : locate(index);
    ChildBlock& block = *blocks_[p.block];
    item->childBlock_ = &block;
    item->childSlot_ = p.offset;
    block.items.insert(block.items.begin() + long(p.offset), std::move(item));
    ++size_;
    addToCount(p.block, true);
    // A middle block can reach 129 items here and is split. Appends never overflow, because a full
    // last block was already followed by a new one.
    splitIfFull(p.block);
}

ChildList::Item ChildList::takeOut(size_t index) {
    const Place p = locate(index);
    auto& items = blocks_[p.block]->items;
    Item out = std::move(items[p.offset]);
    items.erase(items.begin() + long(p.offset));
    // With its block pointer cleared, the child is reported absent by indexOf.
    out->childBlock_ = nullptr;
    --size_;
    addToCount(p.block, false);
    dropOrMerge(p.block);
    return out;
}

void ChildList::splitIfFull(size_t block) {
    auto& items = blocks_[block]->items;
    if (items.size() <= kBlock) return;
    auto upper = std::make_unique<ChildBlock>();
    // 129 items split into 64 kept and 65 moved; only the moved ones need new block pointers and
    // slots.
    const size_t half = items.size() / 2;
    upper->items.assign(std::make_move_iterator(items.begin() + long(half)), std::make_move_iterator(items.end()));
    items.resize(half);
    for (size_t i = 0; i < upper->items.size(); ++i) {
        upper->items[i]->childBlock_ = upper.get();
        upper->items[i]->childSlot_ = i;
    }
    blocks_.insert(blocks_.begin() + long(block) + 1, std::move(upper));
    reindexBlocks();
}

void ChildList::dropOrMerge(size_t block) {
    const size_t last = blocks_.size() - 1;
    if (blocks_[block]->items.empty()) {
        if (block == last) return popBlock();
        blocks_.erase(blocks_.begin() + long(block));
        return reindexBlocks();
    }
    // Joins only when the pair fits in 64 items, so a merged block has room to grow before it
    // splits again.
    auto fits = [&](size_t a) { return blocks_[a]->items.size() + blocks_[a + 1]->items.size() <= kBlock / 2; };
    size_t into;
    if (block < last && fits(block)) into = block;
    else if (block > 0 && fits(block - 1)) into = block - 1;
    else return;
    ChildBlock& kept = *blocks_[into];
    for (auto& item : blocks_[into + 1]->items) {
        item->childBlock_ = &kept;
        item->childSlot_ = kept.items.size();
        kept.items.push_back(std::move(item));
    }
    if (into + 1 == last) {
        // The kept block is now the last: it leaves the tree with the length it had there.
        blocks_[last]->items.clear();
        return popBlock();
    }
    blocks_.erase(blocks_.begin() + long(into) + 1);
    reindexBlocks();
}

void ChildList::insert(size_t index, Item item) {
    changed();
    putIn(index, std::move(item));
}

ChildList::Item ChildList::erase(size_t index) {
    changed();
    return takeOut(index);
}

size_t ChildList::indexOf(const DisplayObject& child) const {
    const ChildBlock* block = child.childBlock_;
    // A child of another list, or one taken out, fails these checks and gets size_.
    if (!block || block->at >= blocks_.size() || blocks_[block->at].get() != block) return size_;  // not here
    const auto& items = block->items;
    const size_t n = items.size(), hint = std::min(child.childSlot_, n - 1);
    // Outward from where the child was put: it moved as far as it is from there.
    for (size_t d = 0; hint >= d || hint + d < n; ++d) {
        size_t at = n;
        if (hint + d < n && items[hint + d].get() == &child) at = hint + d;
        else if (hint >= d && items[hint - d].get() == &child) at = hint - d;
        if (at == n) continue;
        child.childSlot_ = at;
        return blockStart(block->at) + at;
    }
    return size_;
}

void ChildList::swap(size_t a, size_t b) {
    if (a == b) return;
    const Place pa = locate(a), pb = locate(b);
    Item& x = blocks_[pa.block]->items[pa.offset];
    Item& y = blocks_[pb.block]->items[pb.offset];
    changed();
    std::swap(x, y);
    x->childBlock_ = blocks_[pa.block].get();
    x->childSlot_ = pa.offset;
    y->childBlock_ = blocks_[pb.block].get();
    y->childSlot_ = pb.offset;
}

void ChildList::move(size_t from, size_t to) {
    if (from == to) return;
    changed();
    // A single changed() covers the removal and the reinsertion. `to` is an index in the list
    // without the moved child.
    putIn(to, takeOut(from));
}

std::vector<ChildList::Item> ChildList::takeAll() {
    std::vector<Item> all;
    all.reserve(size_);
    for (auto& block : blocks_)
        for (auto& item : block->items) {
            item->childBlock_ = nullptr;
            all.push_back(std::move(item));
        }
    blocks_.clear();
    counts_.clear();
    size_ = 0;
    changed();
    return all;
}

void ChildList::indexAllNames() const {
    // try_emplace keeps the earliest child of each name, so the index returns what the linear
    // search would.
    for (const Item& c : *this) firstByName_.try_emplace(c->get_name(), c.get());
    named_ = true;
}

DisplayObject* ChildList::firstNamed(const rt::String& name) const {
    // One search after a change reads the list: a list that changes between searches never
    // pays for an index it drops at once.
    if (!named_ && asked_ && size_ >= kNamedFrom) indexAllNames();
    asked_ = true;
    if (!named_) {
        for (const Item& c : *this)
            if (c->get_name() == name) return c.get();
        return nullptr;
    }
    auto it = firstByName_.find(name);
    return it == firstByName_.end() ? nullptr : it->second;
}

}  // namespace nme
