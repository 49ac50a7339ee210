/*
 * Keeps a container's ordered child list and runs every change to it through checks and events.
 * addChild and addChildAt refuse null children, refuse loops through isOrIsBelow, take the child
 * from its old parent, then send "added" and, on a stage, "addedToStage". Removals all end in
 * detach, which sends the events while the child is still linked and unlinks it only if no handler
 * moved it. The bounds, hit and target searches, the destructor and the subtree walks keep their
 * own stacks or lists, so deep trees do not nest C++ calls. The class and its methods are
 * registered with the runtime at the end.
 */
#include "kit/display/DisplayObjectContainer.hpp"

#include <algorithm>
#include <typeinfo>

#include "kit/display/DisplayTreeWalk.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/display/Stage.hpp"
#include "kit/events/KitError.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

namespace {

// "addedToStage" and "removedFromStage" go to the object and every descendant, parents first.
void sendStageEvent(DisplayObject& o, const rt::String& type) {
    // Each object gets its own new Event. The walk reads a container's children after that
    // container's visit, so handlers may change the subtree as it goes.
    walkParentsFirst(o, [&](DisplayObject& each) { each.dispatchEvent(rt::make<Event>(type)); });
}

// The children of containers being destroyed, released one after another by the outermost
// destructor, so a deep chain going away does not nest a destructor call per level.
thread_local std::vector<rt::Ref<DisplayObject>>* orphans = nullptr;

// When an outer call is already draining, the children join its list and no new loop starts. For a
// chain A→B→C, destroying A puts B in `pending`. Dropping B runs B's destructor, which appends C
// here, and the loop reaches C next.
void releaseChildren(std::vector<rt::Ref<DisplayObject>>&& children) {
    if (orphans) {
        for (auto& c : children) orphans->push_back(std::move(c));
        return;
    }
    std::vector<rt::Ref<DisplayObject>> pending = std::move(children);
    orphans = &pending;
    // An index rather than an iterator, because the appends made while dropping an entry may
    // reallocate `pending`.
    for (size_t i = 0; i < pending.size(); ++i) {
        // Moving the entry out empties its slot, so any destructor runs on the next line, inside
        // the loop.
        rt::Ref<DisplayObject> last = std::move(pending[i]);
        last = nullptr;  // may append to `pending`
    }
    // Cleared once the list is drained, so the next top-level destruction starts its own list.
    orphans = nullptr;
}

}  // namespace

// No child may point to this container once it is gone, so each parent link is cleared, and the
// stage link too where one is set.
DisplayObjectContainer::~DisplayObjectContainer() {
    // Only the stage itself can go while its children are on it: they must not keep a link to it.
    for (auto& c : children_) {
        c->setParentLink(nullptr);
        if (c->stageOf()) c->setStageLink(nullptr);
    }
    // The loop above has finished unlinking before the list is handed to releaseChildren.
    releaseChildren(children_.takeAll());
}

// The walk up from here goes through parent links, and the walk down goes through the object's
// subtree in order. One step of each is taken per turn, and the first walk to end settles the
// answer. If this container has two ancestors and the object holds a thousand descendants, the
// walk up ends after three steps with false.
bool DisplayObjectContainer::isOrIsBelow(const DisplayObject& object) const {
    if (&object == this) return true;
    // A non-container has no children, so this container can only be below it by being it, which
    // was checked just above.
    if (!object.isContainer()) return false;
    // Up from here and down from the object by turns: the shorter of the two walks decides.
    // Each level down: where it is in a container's children, and their end.
    std::vector<std::pair<ChildList::const_iterator, ChildList::const_iterator>> down;
    auto descend = [&down](const DisplayObject& o) {
        const ChildList& children = static_cast<const DisplayObjectContainer&>(o).children_;
        down.emplace_back(children.begin(), children.end());
    };
    descend(object);
    for (const DisplayObject* up = this;;) {
        up = up->parentLink();
        if (!up) return false;
        if (up == &object) return true;
        while (!down.empty() && down.back().first == down.back().second) down.pop_back();
        if (down.empty()) return false;
        const DisplayObject* o = (down.back().first++)->get();
        if (o == this) return true;
        if (o->isContainer()) descend(*o);
    }
}

// `size` itself is allowed, because inserting at the end is a valid position. The range is 0 to
// size.
void DisplayObjectContainer::checkIndex(int index, size_t size) const {
    if (index < 0 || size_t(index) > size)
        throwKitError("Error #2006: The supplied index is out of bounds.", 2006, "nme.errors.RangeError");
}

rt::Ref<DisplayObject> DisplayObjectContainer::addChild(const rt::Ref<DisplayObject>& child) {
    int at = int(children_.size());
    // A child already here is moved, not inserted, so its last valid index is size − 1.
    if (child && child->parentLink() == this) --at;
    return addChildAt(child, at);
}

rt::Ref<DisplayObject> DisplayObjectContainer::addChildAt(const rt::Ref<DisplayObject>& child, int index) {
    if (!child) throwKitError("Error #2007: Parameter child must be non-null.", 2007, "nme.errors.TypeError");
    // Adding this container or one of its ancestors would close a loop of parent links.
    if (isOrIsBelow(*child))
        throwKitError(
            "Error #2024: An object cannot be added as a child of itself or one of its children "
            "(or children of children, etc.).",
            2024, "nme.errors.ArgumentError");
    // The child is already here, so this is only a reorder. No events are sent, and the index must
    // be an existing position.
    if (child->parentLink() == this) {
        checkIndex(index, children_.size() - 1);
        setChildIndex(child, index);
        return child;
    }
    checkIndex(index, children_.size());
    // The old parent sends its own "removed" and stage events before the child joins this list.
    if (DisplayObjectContainer* old = child->parentLink()) old->removeChild(child);
    children_.insert(size_t(index), child);
    child->setParentLink(this);
    // The parent link is set first, so the event passes through this container's chain.
    child->dispatchEvent(rt::make<Event>(rt::String("added"), true));
    // An "added" handler may have moved the child elsewhere. It gets this stage and "addedToStage"
    // only if it is still here.
    if (Stage* s = stageOf(); s && child->parentLink() == this) {
        child->setStageLink(s);
        sendStageEvent(*child, rt::String("addedToStage"));
    }
    return child;
}

// The events go out before unlinking, so "removed" still travels through this container and stage
// handlers still see the stage.
void DisplayObjectContainer::detach(DisplayObject& child) {
    child.dispatchEvent(rt::make<Event>(rt::String("removed"), true));
    if (child.stageOf()) {
        sendStageEvent(child, rt::String("removedFromStage"));
        child.setStageLink(nullptr);
    }
    // A handler may have moved the child meanwhile; take it out only if it is still here.
    if (child.parentLink() != this) return;
    // `keep` holds the removed entry until the function returns, so the child stays alive while
    // its link is cleared.
    rt::Ref<DisplayObject> keep = children_.erase(children_.indexOf(child));
    child.setParentLink(nullptr);
}

rt::Ref<DisplayObject> DisplayObjectContainer::removeChild(const rt::Ref<DisplayObject>& child) {
    if (!child || child->parentLink() != this)
        throwKitError("Error #2025: The supplied DisplayObject must be a child of the caller.", 2025,
                      "nme.errors.ArgumentError");
    // A copy held here keeps the child alive through the handlers, even if the caller's reference
    // is dropped meanwhile.
    rt::Ref<DisplayObject> keep = child;
    detach(*keep);
    return keep;
}

rt::Ref<DisplayObject> DisplayObjectContainer::removeChildAt(int index) {
    if (index < 0 || size_t(index) >= children_.size())
        throwKitError("Error #2006: The supplied index is out of bounds.", 2006, "nme.errors.RangeError");
    rt::Ref<DisplayObject> child = children_[size_t(index)];  // not a reference into the list it leaves
    return removeChild(child);
}

// `endIndex` is cut to the last index, so the default means "to the end". With 5 children and
// beginIndex 1, entries 1 to 4 go. An empty list returns before any index is checked.
void DisplayObjectContainer::removeChildren(int beginIndex, int endIndex) {
    if (children_.empty()) return;
    int last = std::min(endIndex, int(children_.size()) - 1);
    if (beginIndex < 0 || beginIndex > last)
        throwKitError("Error #2006: The supplied index is out of bounds.", 2006, "nme.errors.RangeError");
    // References are copied out first, because each detach shrinks `children_` and shifts the
    // indices.
    std::vector<rt::Ref<DisplayObject>> gone;
    gone.reserve(size_t(last - beginIndex + 1));
    auto from = children_.at(size_t(beginIndex));
    for (int i = beginIndex; i <= last; ++i) gone.push_back(*from++);
    // A handler run by an earlier removal may have moved a later child away already.
    for (auto& c : gone)
        if (c->parentLink() == this) detach(*c);
}

rt::Ref<DisplayObject> DisplayObjectContainer::getChildAt(int index) const {
    if (index < 0 || size_t(index) >= children_.size())
        throwKitError("Error #2006: The supplied index is out of bounds.", 2006, "nme.errors.RangeError");
    return children_[size_t(index)];
}

rt::Ref<DisplayObject> DisplayObjectContainer::getChildByName(const rt::String& name) const {
    return rt::Ref<DisplayObject>(children_.firstNamed(name));
}

int DisplayObjectContainer::getChildIndex(const rt::Ref<DisplayObject>& child) const {
    if (child && child->parentLink() == this) return int(children_.indexOf(*child));
    throwKitError("Error #2025: The supplied DisplayObject must be a child of the caller.", 2025,
                  "nme.errors.ArgumentError");
}

// Unlike addChildAt, the target must be an existing position, 0 to size − 1.
void DisplayObjectContainer::setChildIndex(const rt::Ref<DisplayObject>& child, int index) {
    int from = getChildIndex(child);
    if (index < 0 || size_t(index) >= children_.size())
        throwKitError("Error #2006: The supplied index is out of bounds.", 2006, "nme.errors.RangeError");
    children_.move(size_t(from), size_t(index));
}

// A child that is not here throws the "must be a child" error through getChildIndex.
void DisplayObjectContainer::swapChildren(const rt::Ref<DisplayObject>& a, const rt::Ref<DisplayObject>& b) {
    swapChildrenAt(getChildIndex(a), getChildIndex(b));
}

void DisplayObjectContainer::swapChildrenAt(int a, int b) {
    int n = int(children_.size());
    if (a < 0 || b < 0 || a >= n || b >= n)
        throwKitError("Error #2006: The supplied index is out of bounds.", 2006, "nme.errors.RangeError");
    children_.swap(size_t(a), size_t(b));
}

// The walk goes up from the child, so contains(this) is true, and a null child gives false.
bool DisplayObjectContainer::contains(const rt::Ref<DisplayObject>& child) const {
    for (DisplayObject* p = child.get(); p; p = p->parentLink())
        if (p == this) return true;
    return false;
}

// The walks below keep their own stacks, so a chain of any depth fits the C++ stack. They go
// into the children of the kit's plain containers themselves and ask any other object its own
// answer (a class of elsewhere may add to the container's).
namespace {

// The type must match exactly, so a subclass from elsewhere is asked for its own localBounds.
bool boundsAreTheContainers(const DisplayObject& o) {
    const std::type_info& t = typeid(o);
    return t == typeid(DisplayObjectContainer) || t == typeid(Sprite) || t == typeid(MovieClip) || t == typeid(Stage);
}

// Empty bounds are skipped so they do not widen the union. The scroll box clips in the child's own
// space before the box is mapped into the parent.
void uniteChild(geom::Box& b, const DisplayObject& child, geom::Box cb) {
    if (cb.isEmpty()) return;
    if (auto& s = child.scrollBox()) cb = cb.intersection(*s);
    b = b.united(child.contentToParent().mapBox(cb));
}

}  // namespace

// Each level starts from its container's own content bounds. Plain containers open a new level,
// and a finished level is mapped into its parent's bounds. Masks are left out.
geom::Box DisplayObjectContainer::localBounds() {
    struct Level {
        DisplayObjectContainer* container;
        ChildList::const_iterator next;
        geom::Box bounds;
    };
    std::vector<Level> levels{{this, children_.begin(), contentBounds()}};
    for (;;) {
        Level& level = levels.back();
        if (level.next != level.container->children_.end()) {
            DisplayObject& child = **level.next++;
            if (child.isMask()) continue;
            if (boundsAreTheContainers(child)) {
                auto& inner = static_cast<DisplayObjectContainer&>(child);
                levels.push_back({&inner, inner.children_.begin(), inner.contentBounds()});
            } else {
                uniteChild(level.bounds, child, child.localBounds());
            }
            continue;
        }
        // Copied before pop_back, because `level` refers into `levels`.
        const Level done = level;
        levels.pop_back();
        if (levels.empty()) return done.bounds;
        uniteChild(levels.back().bounds, *done.container, done.bounds);
    }
}

// Children are pushed first to last, so the last one is popped first, and its own children go on
// top of the stack before its earlier siblings. Each point is mapped into the child's space
// through the inverse of its content transform.
bool DisplayObjectContainer::hitsShape(double x, double y) {
    // Children are tried last first, each with all its descendants before the next.
    struct Point {
        DisplayObject* object;
        double x, y;
    };
    std::vector<Point> pending{{this, x, y}};
    while (!pending.empty()) {
        const Point p = pending.back();
        pending.pop_back();
        // Objects other than containers answer through their own hitsShape.
        if (p.object != this && !p.object->isContainer()) {
            if (p.object->hitsShape(p.x, p.y)) return true;
            continue;
        }
        if (p.object->contentHitTest(p.x, p.y)) return true;
        if (!p.object->isContainer()) continue;
        for (auto& c : static_cast<DisplayObjectContainer*>(p.object)->children_) {
            // Invisible children, masks and points outside a child's clip are never tried.
            if (!c->get_visible() || c->isMask() || !c->passesClip(p.x, p.y)) continue;
            geom::Vec2 l = c->contentToParent().inverse().map(p.x, p.y);
            pending.push_back({c.get(), l.x, l.y});
        }
    }
    return false;
}

DisplayObject* DisplayObjectContainer::findTarget(double x, double y) {
    // One level per container being searched; its children before `untried` are not yet
    // tried, from the last (the topmost) down.
    struct Level {
        DisplayObjectContainer* container;
        double x, y;
        ChildList::const_iterator untried;
    };
    std::vector<Level> levels{{this, x, y, children_.end()}};
    DisplayObject* hit = nullptr;
    bool answered = false;  // `hit` is the answer of the level's latest child
    for (;;) {
        Level& level = levels.back();
        DisplayObjectContainer& self = *level.container;
        DisplayObject* result = nullptr;
        bool done = false;
        // A child's non-null answer is taken as is when mouseChildren is on and it is interactive.
        // Otherwise, if mouseEnabled, this container becomes the answer. If neither holds, the
        // search goes on to the lower children.
        if (answered && hit) {
            if (self.mouseChildren && hit->isInteractive()) result = hit, done = true;
            // A plain object's hit, or any hit below a container that keeps its children, is ours.
            else if (self.mouseEnabled) result = &self, done = true;
        }
        answered = false;
        if (!done && level.untried != self.children_.begin()) {
            DisplayObject& c = **--level.untried;
            // Skipped children leave `answered` false, so the next turn tries the next child down.
            if (!c.get_visible() || c.isMask() || !c.passesClip(level.x, level.y)) continue;
            geom::Vec2 l = c.contentToParent().inverse().map(level.x, level.y);
            // A container that does not pick among its children gives its answer through its own
            // findTarget.
            if (c.isContainer() && static_cast<DisplayObjectContainer&>(c).picksAmongChildren()) {
                auto& inner = static_cast<DisplayObjectContainer&>(c);
                levels.push_back({&inner, l.x, l.y, inner.children_.end()});
            } else {
                hit = c.findTarget(l.x, l.y);
                answered = true;
            }
            continue;
        }
        // When no child settled it, the container's own content counts, but only while
        // mouseEnabled.
        if (!done) result = self.mouseEnabled && self.contentHitTest(level.x, level.y) ? &self : nullptr;
        levels.pop_back();
        if (levels.empty()) return result;
        // The finished level's result becomes the latest child's answer for the level below it on
        // the stack.
        hit = result;
        answered = true;
    }
}

void DisplayObjectContainer::broadcast(const rt::String& type) {
    // The base-class call is qualified so the walk does not re-enter this override for each
    // descendant.
    walkParentsFirst(*this, [&](DisplayObject& o) { o.DisplayObject::broadcast(type); });
}

void DisplayObjectContainer::setStageLink(Stage* stage) {
    // As with broadcast, each object in the subtree gets the base-class setStageLink.
    walkParentsFirst(*this, [&](DisplayObject& o) { o.DisplayObject::setStageLink(stage); });
}

RT_REGISTER(DisplayObjectContainer, "nme.display.DisplayObjectContainer",
            [](rt::ClassBuilder<DisplayObjectContainer>& b) {
                b.extends<InteractiveObject>()
                    .constructor<>()
                    .field<&DisplayObjectContainer::mouseChildren>("mouseChildren")
                    .field<&DisplayObjectContainer::tabChildren>("tabChildren")
                    .property<&DisplayObjectContainer::get_numChildren>("numChildren")
                    .method<&DisplayObjectContainer::addChild>("addChild(child)")
                    .method<&DisplayObjectContainer::addChildAt>("addChildAt(child, index)", rt::required)
                    .method<&DisplayObjectContainer::removeChild>("removeChild(child)")
                    .method<&DisplayObjectContainer::removeChildAt>("removeChildAt(index)", rt::required)
                    .method("removeChildren(beginIndex: Int = 0, endIndex: Int = 2147483647)", 2,
                            [](DisplayObjectContainer& c, rt::Args a) -> rt::Dynamic {
                                // A null endIndex becomes the largest int, which removeChildren
                                // cuts to the last index.
                                c.removeChildren(rt::arg(a, 0).asInt(),
                                                 rt::arg(a, 1).isNull() ? 0x7fffffff : rt::arg(a, 1).asInt());
                                return rt::Dynamic();
                            })
                    .method<&DisplayObjectContainer::getChildAt>("getChildAt(index)", rt::required)
                    .method<&DisplayObjectContainer::getChildByName>("getChildByName(name)")
                    .method<&DisplayObjectContainer::getChildIndex>("getChildIndex(child)")
                    .method<&DisplayObjectContainer::setChildIndex>("setChildIndex(child, index)", rt::required)
                    .method<&DisplayObjectContainer::swapChildren>("swapChildren(child1, child2)")
                    .method<&DisplayObjectContainer::swapChildrenAt>("swapChildrenAt(index1, index2)")
                    .method<&DisplayObjectContainer::contains>("contains(child)");
            });

}  // namespace nme
