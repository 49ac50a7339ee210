/*
 * Sorts a collector's two lists in place before they are drawn: opaque items grouped by material,
 * then by ascending depth within a group; blended items by descending depth. Stable sorts keep
 * collection order among equal keys.
 */
#include "kit3d/core/sort/RenderableMergeSort.hpp"

#include <algorithm>

#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

void RenderableMergeSort::order(EntityCollector& collector) {
    EntityCollector* c = &collector;
    std::stable_sort(c->opaque.begin(), c->opaque.end(), [](const RenderItem& a, const RenderItem& b) {
        // Comparing the pointers only groups items of one material together; the order between
        // groups follows addresses.
        if (a.material != b.material) return a.material < b.material;
        return a.depth < b.depth;
    });
    std::stable_sort(c->blended.begin(), c->blended.end(),
                     [](const RenderItem& a, const RenderItem& b) { return a.depth > b.depth; });
}

RT_REGISTER(RenderableMergeSort, "away3d.core.sort.RenderableMergeSort", [](rt::ClassBuilder<RenderableMergeSort>& b) {
    b.constructor<>().method<&RenderableMergeSort::sort>("sort(collector)");
});

}  // namespace away3d
