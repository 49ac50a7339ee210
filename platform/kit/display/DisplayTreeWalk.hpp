#pragma once
// Walks a display subtree parents first without recursing, so a chain of any depth fits the C++
// stack. Each container's children are read after its own visit, as they stand then (a visit
// may add or remove some), and that list is the one walked.
#include <utility>
#include <vector>

#include "kit/display/DisplayObjectContainer.hpp"

namespace nme {

template <class Visit>
void walkParentsFirst(DisplayObject& root, Visit&& visit) {
    struct Level {
        std::vector<rt::Ref<DisplayObject>> children;
        size_t next = 0;
    };
    std::vector<Level> levels;
    auto enter = [&](DisplayObject& o) {
        visit(o);
        if (!o.isContainer()) return;
        const auto& kids = static_cast<DisplayObjectContainer&>(o).children();
        if (!kids.empty()) levels.push_back({{kids.begin(), kids.end()}, 0});
    };
    enter(root);  // the caller holds the root (it may be under construction)
    while (!levels.empty()) {
        Level& top = levels.back();
        if (top.next == top.children.size()) {
            levels.pop_back();
            continue;
        }
        rt::Ref<DisplayObject> child = std::move(top.children[top.next++]);
        enter(*child);  // may grow `levels`: `top` is not used after this
    }
}

}  // namespace nme
