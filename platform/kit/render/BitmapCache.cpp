/*
 * Computes the change signature that decides when a cacheAsBitmap texture must be drawn again, and
 * drops cache entries that went unused. The signature folds the root's content version and scale-9
 * box into one 64-bit digest. It then folds in, in tree order, each descendant's id, flags,
 * transform, colour, blend, filters, mask, boxes and content version. endFrame is a sweep: entries
 * whose used flag is still false are erased, and the rest are reset, so a draw must mark them
 * again before the next call.
 */
#include "kit/render/BitmapCache.hpp"

#include <bit>
#include <functional>
#include <string_view>

#include "kit/display/DisplayTreeWalk.hpp"

namespace nme {

namespace {

// An order-sensitive 64-bit mixing hash: each add folds the value into h with shifts and xor, then
// multiplies, so the same values in another order give another digest.
struct Digest {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 0x100000001b3ull;
    }
    // Doubles are hashed by bit pattern, so 0.0 and -0.0 give different digests.
    void add(double v) { add(std::bit_cast<uint64_t>(v)); }
    void add(const geom::Affine& m) {
        for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) add(v);
    }
    // The presence flag goes in first, so an absent box and a box of all zeros differ.
    void add(const std::optional<geom::Box>& box) {
        add(uint64_t(box.has_value()));
        if (box)
            for (double v : {box->x, box->y, box->width, box->height}) add(v);
    }
};

// A descendant: its place in the tree, its transform and everything it draws with.
void addDescendant(Digest& d, DisplayObject& o) {
    d.add(uint64_t(o.instanceId()));
    // Three flags share one word: visible is bit 0, mask bit 1 and cacheAsBitmap bit 2, so a
    // visible mask gives 3.
    d.add(uint64_t(o.get_visible()) | uint64_t(o.isMask()) << 1 | uint64_t(o.get_cacheAsBitmap()) << 2);
    d.add(o.contentToParent());
    const geom::ColorXform& c = o.colorXform();
    for (double v : {c.redMultiplier, c.greenMultiplier, c.blueMultiplier, c.alphaMultiplier, c.redOffset,
                     c.greenOffset, c.blueOffset, c.alphaOffset, o.get_alpha()})
        d.add(v);
    d.add(uint64_t(std::hash<std::string_view>{}(o.get_blendMode().view())));
    d.add(uint64_t(o.filterList().size()));
    // After their count, filters enter by object identity, that is, by address.
    for (const rt::Dynamic& f : o.filterList()) d.add(uint64_t(reinterpret_cast<uintptr_t>(f.asObject())));
    d.add(uint64_t(o.maskLink() ? o.maskLink()->instanceId() : 0));
    d.add(o.scrollBox());
    d.add(o.scale9Box());
    d.add(o.contentVersion());
}

// Every descendant, parents first, each container's child count before its children.
void addChildren(Digest& d, DisplayObject& root) {
    forEachInTree(root, [&](DisplayObject& o) {
        if (&o != &root) addDescendant(d, o);
        // The child count keeps the tree's shape in the digest: two children under one container
        // differ from the same two split across containers.
        if (o.isContainer()) d.add(uint64_t(static_cast<DisplayObjectContainer&>(o).children().size()));
        return TreeStep::Descend;
    });
}

}  // namespace

uint64_t BitmapCache::signature(DisplayObject& o) {
    Digest d;
    d.add(o.contentVersion());
    d.add(o.scale9Box());
    addChildren(d, o);
    return d.h;
}

void BitmapCache::endFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.used) {
            it = entries_.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

}  // namespace nme
