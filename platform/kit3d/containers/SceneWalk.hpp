#pragma once
// Walks over a subtree of the scene graph in loops, so that a scene of any depth is walked on
// any thread's stack: a script can nest containers as deep as it likes.
#include <utility>
#include <vector>

#include "kit3d/containers/ObjectContainer3D.hpp"

namespace away3d {

// visit(node, state, &below) for the root and each node under it, parents first and children in
// their order; `below` starts as the node's own state and is what its children get. Below a node
// for which visit says false the walk does not go. The walk must not change the tree.
template <class State, class Visit>
void walkScene(ObjectContainer3D& root, State rootState, Visit&& visit) {
    std::vector<std::pair<ObjectContainer3D*, State>> pending{{&root, rootState}};
    while (!pending.empty()) {
        auto [node, state] = pending.back();
        pending.pop_back();
        State below = state;
        if (!visit(*node, state, &below)) continue;
        const auto& children = node->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(it->get(), below);
    }
}

// What a change walk does at a node: whether it goes below it, and whether to call `after` on
// it once everything below is through.
struct ChangeStep {
    bool below;
    bool after;
};

// change(node) for the root and each node under it, parents first; after(node), where change
// asked for it, once the node's subtree is through, children before their parents as a
// recursive walk would. `after` may run script listeners that change the tree: the walk holds
// the nodes it is inside and reads each child list again at each step.
template <class Change, class After>
void walkSceneChange(ObjectContainer3D& root, Change&& change, After&& after) {
    struct Frame {
        rt::Ref<ObjectContainer3D> node;
        size_t next;
        bool after;
    };
    std::vector<Frame> inside;
    auto enter = [&](ObjectContainer3D& node) {
        const ChangeStep step = change(node);
        if (step.below) inside.push_back({rt::Ref<ObjectContainer3D>(&node), 0, step.after});
        else if (step.after) after(node);
    };
    enter(root);
    while (!inside.empty()) {
        Frame& top = inside.back();
        const auto& children = top.node->children();
        if (top.next < children.size()) {
            rt::Ref<ObjectContainer3D> child = children[top.next++];
            enter(*child);
            continue;
        }
        Frame done = std::move(top);
        inside.pop_back();
        if (done.after) after(*done.node);
    }
}

}  // namespace away3d
