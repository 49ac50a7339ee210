#pragma once
// Walks of a display subtree, parents first and children in order, without recursing, so a
// chain of any depth fits the C++ stack.
#include <utility>
#include <vector>

#include "kit/display/DisplayObjectContainer.hpp"

namespace nme {

// For walks that run handlers: each container's children are read after its own visit, as they
// stand then (a visit may add or remove some), and that list is the one walked.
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

enum class TreeStep { Descend, Skip, Stop };

// For walks that change no child list: the visit says whether to go into an object's children,
// to pass over them, or to end the walk.
template <class Visit>
void forEachInTree(DisplayObject& root, Visit&& visit) {
    // Each level: where it is in its container's children, and their end.
    std::vector<std::pair<ChildList::const_iterator, ChildList::const_iterator>> levels;
    auto enter = [&](DisplayObject& o) {
        TreeStep step = visit(o);
        if (step == TreeStep::Descend && o.isContainer()) {
            const ChildList& children = static_cast<DisplayObjectContainer&>(o).children();
            levels.emplace_back(children.begin(), children.end());
        }
        return step != TreeStep::Stop;
    };
    if (!enter(root)) return;
    while (!levels.empty()) {
        auto& [next, end] = levels.back();
        if (next == end) {
            levels.pop_back();
            continue;
        }
        if (!enter(**next++)) return;
    }
}

}  // namespace nme
