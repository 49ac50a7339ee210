/*
 * Implements List over a deque and registers its methods. pop takes from the front, so push then
 * pop behaves as a stack and add then pop as a queue. filter and map run over a copy of the items,
 * and iterator() walks a copy as well.
 */
#include "runtime/text/List.hpp"

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/text/ValueIterator.hpp"

namespace rt {

Dynamic List::pop() {
    if (items_.empty()) return Dynamic();
    Dynamic v = std::move(items_.front());
    items_.pop_front();
    return v;
}

// Compares with equals(), not by identity, and takes out only the first match.
bool List::remove(const Dynamic& item) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (equals(*it, item)) {
            items_.erase(it);
            return true;
        }
    }
    return false;
}

// The iterator gets its own vector, so changing the list while iterating does not affect the walk.
Ref<Object> List::iterator() const { return make<ValueIterator>(std::vector<Dynamic>(items_.begin(), items_.end())); }

String List::join(const String& separator) const {
    StringBuilder b;
    bool first = true;
    for (const Dynamic& v : items_) {
        if (!first) b.add(separator);
        first = false;
        b.add(rt::toString(v));
    }
    return b.build();
}

// The callbacks run over a snapshot, so a callback that changes this list cannot upset the walk.
Ref<List> List::filter(const Dynamic& predicate) const {
    auto out = make<List>();
    const std::vector<Dynamic> snapshot(items_.begin(), items_.end());
    for (const Dynamic& v : snapshot)
        if (callFunction(predicate, Args(&v, 1)).asBool()) out->add(v);
    return out;
}

// The result has one item for each item, in the same order, with whatever the function returned.
Ref<List> List::map(const Dynamic& fn) const {
    auto out = make<List>();
    const std::vector<Dynamic> snapshot(items_.begin(), items_.end());
    for (const Dynamic& v : snapshot) out->add(callFunction(fn, Args(&v, 1)));
    return out;
}

// For example, a list of 1 and "a" is written as "{1, a}".
String List::toString() const { return String("{") + join(String(", ")) + "}"; }

RT_REGISTER(List, "List", [](ClassBuilder<List>& b) {
    b.constructor<>()
        .threadUse(ThreadUse::FirstUser)
        .property<&List::get_length>("length")
        .method<&List::add>("add(item)")
        .method<&List::push>("push(item)")
        .method<&List::pop>("pop")
        .method<&List::first>("first")
        .method<&List::last>("last")
        .method<&List::remove>("remove(v)")
        .method<&List::isEmpty>("isEmpty")
        .method<&List::clear>("clear")
        .method<&List::iterator>("iterator")
        .method<&List::join>("join(separator)")
        .method<&List::filter>("filter(predicate)")
        .method<&List::map>("map(fn)")
        .method("toString", 0, [](List& self, Args) -> Dynamic { return self.toString(); });
});

}  // namespace rt
