#include "kit/display/DisplayObjectContainer.hpp"

#include <algorithm>

#include "kit/display/DisplayTreeWalk.hpp"
#include "kit/display/Stage.hpp"
#include "kit/events/KitError.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

namespace {

// "addedToStage" and "removedFromStage" go to the object and every descendant, parents first.
void sendStageEvent(DisplayObject& o, const rt::String& type) {
    walkParentsFirst(o, [&](DisplayObject& each) { each.dispatchEvent(rt::make<Event>(type)); });
}

// The children of containers being destroyed, released one after another by the outermost
// destructor, so a deep chain going away does not nest a destructor call per level.
thread_local std::vector<rt::Ref<DisplayObject>>* orphans = nullptr;

void releaseChildren(std::vector<rt::Ref<DisplayObject>>&& children) {
    if (orphans) {
        for (auto& c : children) orphans->push_back(std::move(c));
        return;
    }
    std::vector<rt::Ref<DisplayObject>> pending = std::move(children);
    orphans = &pending;
    for (size_t i = 0; i < pending.size(); ++i) {
        rt::Ref<DisplayObject> last = std::move(pending[i]);
        last = nullptr;  // may append to `pending`
    }
    orphans = nullptr;
}

}  // namespace

DisplayObjectContainer::~DisplayObjectContainer() {
    // Only the stage itself can go while its children are on it: they must not keep a link to it.
    for (auto& c : children_) {
        c->setParentLink(nullptr);
        if (c->stageOf()) c->setStageLink(nullptr);
    }
    releaseChildren(std::move(children_));
}

bool DisplayObjectContainer::isOrIsBelow(const DisplayObject& object) const {
    if (&object == this) return true;
    if (!object.isContainer()) return false;
    // Up from here and down from the object by turns: the shorter of the two walks decides.
    std::vector<std::pair<const DisplayObjectContainer*, size_t>> down{{static_cast<const DisplayObjectContainer*>(&object), 0}};
    for (const DisplayObject* up = this;;) {
        up = up->parentLink();
        if (!up) return false;
        if (up == &object) return true;
        while (!down.empty() && down.back().second == down.back().first->children_.size()) down.pop_back();
        if (down.empty()) return false;
        const DisplayObject* o = down.back().first->children_[down.back().second++].get();
        if (o == this) return true;
        if (o->isContainer()) down.emplace_back(static_cast<const DisplayObjectContainer*>(o), 0);
    }
}

void DisplayObjectContainer::checkIndex(int index, size_t size) const {
    if (index < 0 || size_t(index) > size)
        throwKitError("Error #2006: The supplied index is out of bounds.", 2006, "nme.errors.RangeError");
}

rt::Ref<DisplayObject> DisplayObjectContainer::addChild(const rt::Ref<DisplayObject>& child) {
    int at = int(children_.size());
    if (child && child->parentLink() == this) --at;
    return addChildAt(child, at);
}

rt::Ref<DisplayObject> DisplayObjectContainer::addChildAt(const rt::Ref<DisplayObject>& child, int index) {
    if (!child) throwKitError("Error #2007: Parameter child must be non-null.", 2007, "nme.errors.TypeError");
    if (isOrIsBelow(*child))
        throwKitError("Error #2024: An object cannot be added as a child of itself or one of its children "
                          "(or children of children, etc.).", 2024, "nme.errors.ArgumentError");
    if (child->parentLink() == this) {
        checkIndex(index, children_.size() - 1);
        setChildIndex(child, index);
        return child;
    }
    checkIndex(index, children_.size());
    if (DisplayObjectContainer* old = child->parentLink()) old->removeChild(child);
    children_.insert(children_.begin() + index, child);
    child->setParentLink(this);
    child->dispatchEvent(rt::make<Event>(rt::String("added"), true));
    if (Stage* s = stageOf(); s && child->parentLink() == this) {
        child->setStageLink(s);
        sendStageEvent(*child, rt::String("addedToStage"));
    }
    return child;
}

void DisplayObjectContainer::detach(DisplayObject& child) {
    child.dispatchEvent(rt::make<Event>(rt::String("removed"), true));
    if (child.stageOf()) {
        sendStageEvent(child, rt::String("removedFromStage"));
        child.setStageLink(nullptr);
    }
    // A handler may have moved the child meanwhile; take it out only if it is still here.
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == &child; });
    if (it == children_.end()) return;
    rt::Ref<DisplayObject> keep = *it;
    children_.erase(it);
    child.setParentLink(nullptr);
}

rt::Ref<DisplayObject> DisplayObjectContainer::removeChild(const rt::Ref<DisplayObject>& child) {
    if (!child || child->parentLink() != this)
        throwKitError("Error #2025: The supplied DisplayObject must be a child of the caller.", 2025,
                      "nme.errors.ArgumentError");
    rt::Ref<DisplayObject> keep = child;
    detach(*child);
    return child;
}

rt::Ref<DisplayObject> DisplayObjectContainer::removeChildAt(int index) {
    if (index < 0 || size_t(index) >= children_.size())
        throwKitError("Error #2006: The supplied index is out of bounds.", 2006, "nme.errors.RangeError");
    return removeChild(children_[size_t(index)]);
}

void DisplayObjectContainer::removeChildren(int beginIndex, int endIndex) {
    if (children_.empty()) return;
    int last = std::min(endIndex, int(children_.size()) - 1);
    if (beginIndex < 0 || beginIndex > last)
        throwKitError("Error #2006: The supplied index is out of bounds.", 2006, "nme.errors.RangeError");
    std::vector<rt::Ref<DisplayObject>> gone(children_.begin() + beginIndex, children_.begin() + last + 1);
    for (auto& c : gone)
        if (c->parentLink() == this) detach(*c);
}

rt::Ref<DisplayObject> DisplayObjectContainer::getChildAt(int index) const {
    if (index < 0 || size_t(index) >= children_.size())
        throwKitError("Error #2006: The supplied index is out of bounds.", 2006, "nme.errors.RangeError");
    return children_[size_t(index)];
}

rt::Ref<DisplayObject> DisplayObjectContainer::getChildByName(const rt::String& name) const {
    for (auto& c : children_)
        if (c->get_name() == name) return c;
    return nullptr;
}

int DisplayObjectContainer::getChildIndex(const rt::Ref<DisplayObject>& child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i] == child) return int(i);
    throwKitError("Error #2025: The supplied DisplayObject must be a child of the caller.", 2025,
                  "nme.errors.ArgumentError");
}

void DisplayObjectContainer::setChildIndex(const rt::Ref<DisplayObject>& child, int index) {
    int from = getChildIndex(child);
    if (index < 0 || size_t(index) >= children_.size())
        throwKitError("Error #2006: The supplied index is out of bounds.", 2006, "nme.errors.RangeError");
    rt::Ref<DisplayObject> keep = child;
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + index, keep);
}

void DisplayObjectContainer::swapChildren(const rt::Ref<DisplayObject>& a, const rt::Ref<DisplayObject>& b) {
    swapChildrenAt(getChildIndex(a), getChildIndex(b));
}

void DisplayObjectContainer::swapChildrenAt(int a, int b) {
    int n = int(children_.size());
    if (a < 0 || b < 0 || a >= n || b >= n)
        throwKitError("Error #2006: The supplied index is out of bounds.", 2006, "nme.errors.RangeError");
    std::swap(children_[size_t(a)], children_[size_t(b)]);
}

bool DisplayObjectContainer::contains(const rt::Ref<DisplayObject>& child) const {
    for (DisplayObject* p = child.get(); p; p = p->parentLink())
        if (p == this) return true;
    return false;
}

geom::Box DisplayObjectContainer::localBounds() {
    geom::Box b = contentBounds();
    for (auto& c : children_) {
        if (c->isMask()) continue;
        geom::Box cb = c->localBounds();
        if (cb.isEmpty()) continue;
        if (auto& s = c->scrollBox()) cb = cb.intersection(*s);
        b = b.united(c->contentToParent().mapBox(cb));
    }
    return b;
}

bool DisplayObjectContainer::hitsShape(double x, double y) {
    if (contentHitTest(x, y)) return true;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        DisplayObject& c = **it;
        if (!c.get_visible() || c.isMask() || !c.passesClip(x, y)) continue;
        geom::Vec2 l = c.contentToParent().inverse().map(x, y);
        if (c.hitsShape(l.x, l.y)) return true;
    }
    return false;
}

DisplayObject* DisplayObjectContainer::findTarget(double x, double y) {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        rt::Ref<DisplayObject> c = *it;
        if (!c->get_visible() || c->isMask() || !c->passesClip(x, y)) continue;
        geom::Vec2 l = c->contentToParent().inverse().map(x, y);
        DisplayObject* hit = c->findTarget(l.x, l.y);
        if (!hit) continue;
        if (mouseChildren && hit->isInteractive()) return hit;
        // A plain object's hit, or any hit below a container that keeps its children, is ours.
        if (mouseEnabled) return this;
    }
    return mouseEnabled && contentHitTest(x, y) ? this : nullptr;
}

void DisplayObjectContainer::broadcast(const rt::String& type) {
    walkParentsFirst(*this, [&](DisplayObject& o) { o.DisplayObject::broadcast(type); });
}

void DisplayObjectContainer::setStageLink(Stage* stage) {
    walkParentsFirst(*this, [&](DisplayObject& o) { o.DisplayObject::setStageLink(stage); });
}

RT_REGISTER(DisplayObjectContainer, "nme.display.DisplayObjectContainer", [](rt::ClassBuilder<DisplayObjectContainer>& b) {
    b.extends<InteractiveObject>()
        .constructor<>()
        .field<&DisplayObjectContainer::mouseChildren>("mouseChildren")
        .field<&DisplayObjectContainer::tabChildren>("tabChildren")
        .property<&DisplayObjectContainer::get_numChildren>("numChildren")
        .method<&DisplayObjectContainer::addChild>("addChild(child)")
        .method<&DisplayObjectContainer::addChildAt>("addChildAt(child, index)", rt::required)
        .method<&DisplayObjectContainer::removeChild>("removeChild(child)")
        .method<&DisplayObjectContainer::removeChildAt>("removeChildAt(index)", rt::required)
        .method("removeChildren(beginIndex: Int = 0, endIndex: Int = 2147483647)", 2, [](DisplayObjectContainer& c, rt::Args a) -> rt::Dynamic {
            c.removeChildren(rt::arg(a, 0).asInt(), rt::arg(a, 1).isNull() ? 0x7fffffff : rt::arg(a, 1).asInt());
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
