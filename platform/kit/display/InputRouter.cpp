/*
 * Turns one Stage's raw pointer, key and text input into dispatched events. Each pointer call
 * first stores the stage mouse position and moves any dragged sprite. It then hit-tests, updates
 * the object under the pointer with out/over and roll events along both ancestry chains, and sends
 * the event with local coordinates taken from the target's matrix to the stage. Press targets and
 * the last click time turn releases into clicks and double clicks. Keys go to the focused object
 * or the stage, and an unprevented Tab moves the focus along tabOrder.
 */
#include "kit/display/InputRouter.hpp"

#include <algorithm>
#include <unordered_set>

#include "kit/display/DisplayTreeWalk.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/display/Stage.hpp"
#include "kit/events/KeyboardEvent.hpp"
#include "kit/events/MouseEvent.hpp"
#include "kit/events/TextEvent.hpp"
#include "kit/utils/PollTimer.hpp"

namespace nme {

namespace {

// The Tab key code; tabFocus also passes it as the key of keyFocusChange.
constexpr int kTab = 9;
// These three tables are indexed by Button (Left 0, Middle 1, Right 2), so their order must follow
// the enum.
const char* const kDownTypes[] = {"mouseDown", "middleMouseDown", "rightMouseDown"};
const char* const kUpTypes[] = {"mouseUp", "middleMouseUp", "rightMouseUp"};
const char* const kClickTypes[] = {"click", "middleClick", "rightClick"};

// The chain from the object up to the stage, the object first, each with its matrix to the
// stage (worked out from the top down, so a deep chain costs its length once).
struct Link {
    // A strong reference, so that every object in a chain stays alive while listeners run between
    // dispatches.
    rt::Ref<DisplayObject> object;
    geom::Affine toStage;
};
// Composes each link's contentToParent with the link above it, from the stage end down. For
// [child, parent, stage], stage gets its own matrix, parent gets parent's followed by stage's, and
// child gets child's followed by parent's. A null object gives an empty chain.
std::vector<Link> ancestry(DisplayObject* o) {
    std::vector<Link> chain;
    for (; o; o = o->parentLink()) chain.push_back({rt::Ref<DisplayObject>(o), {}});
    geom::Affine above;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        above = it->toStage = it->object->contentToParent().followedBy(above);
    return chain;
}

// Gives O(1) membership tests when the old and new chains are compared.
std::unordered_set<const DisplayObject*> membersOf(const std::vector<Link>& chain) {
    std::unordered_set<const DisplayObject*> set;
    for (auto& link : chain) set.insert(link.object.get());
    return set;
}

}  // namespace

void InputRouter::send(InteractiveObject* target, const char* type, bool bubbles, InteractiveObject* related,
                       const Modifiers& mods, int delta, int clickCount) {
    // A null target sends nothing, so callers can pass a hit-test result straight in.
    if (target) sendWith(target->concatenatedMatrix(), target, type, bubbles, related, mods, delta, clickCount);
}

void InputRouter::sendWith(const geom::Affine& toStage, InteractiveObject* target, const char* type, bool bubbles,
                           InteractiveObject* related, const Modifiers& mods, int delta, int clickCount) {
    // Local coordinates come from mapping the stage mouse position through the inverse of the
    // target's matrix to the stage.
    geom::Vec2 local = toStage.inverse().map(stage_.mouseStageX(), stage_.mouseStageY());
    auto e = rt::make<MouseEvent>(rt::String(type), bubbles, false, local.x, local.y, rt::Ref<EventDispatcher>(related),
                                  mods.ctrl, mods.alt, mods.shift, buttonDown_[Left], delta, mods.command, clickCount);
    e->stageX = stage_.mouseStageX();
    e->stageY = stage_.mouseStageY();
    e->stagePlaced = true;
    // Holds the target so it outlives listeners that remove it from the tree.
    rt::Ref<InteractiveObject> keep(target);
    stage_.guard([&] { target->dispatchEvent(e); });
}

// An unchanged target sends nothing. For example, pointer moves from A to B, both under container
// C: mouseOut to A, rollOut to A, rollOver to B, mouseOver to B; C hears no roll event, since it
// stays under the pointer.
void InputRouter::updateOver(InteractiveObject* target, const Modifiers& mods) {
    rt::Ref<InteractiveObject> old = over_.lock();
    if (target == old.get()) return;
    // Stored before any event goes out, so a nested call made by a listener compares against the
    // new target.
    over_ = rt::WeakRef<InteractiveObject>(target);
    // Both chains are taken before dispatching, so tree changes made by listeners do not alter who
    // gets roll events.
    auto oldChain = ancestry(old.get());
    auto newChain = ancestry(target);
    if (old) {
        send(old.get(), "mouseOut", true, target, mods);
        const auto staying = membersOf(newChain);
        for (auto& link : oldChain) {
            // The first shared ancestor ends the walk: it and everything above it are still under
            // the pointer.
            if (staying.count(link.object.get())) break;
            if (auto* io = dynamic_cast<InteractiveObject*>(link.object.get()))
                sendWith(link.toStage, io, "rollOut", false, target, mods);
        }
    }
    if (target) {
        const auto leaving = membersOf(oldChain);
        std::vector<const Link*> entered;
        for (auto& link : newChain) {
            if (leaving.count(link.object.get())) break;
            if (dynamic_cast<InteractiveObject*>(link.object.get())) entered.push_back(&link);
        }
        // Reversed so outer containers hear rollOver before the objects inside them.
        for (auto it = entered.rbegin(); it != entered.rend(); ++it)
            sendWith((*it)->toStage, static_cast<InteractiveObject*>((*it)->object.get()), "rollOver", false, old.get(),
                     mods);
        send(target, "mouseOver", true, old.get(), mods);
    }
}

void InputRouter::mouseMove(double x, double y, const Modifiers& mods) {
    // The position is stored first, because moveDragged and sendWith both read it.
    stage_.setMouse(x, y);
    moveDragged();
    InteractiveObject* target = stage_.hitTarget(x, y);
    rt::Ref<InteractiveObject> keep(target);
    updateOver(target, mods);
    send(target, "mouseMove", true, nullptr, mods);
}

void InputRouter::mouseButton(Button button, bool down, double x, double y, const Modifiers& mods) {
    stage_.setMouse(x, y);
    moveDragged();
    rt::Ref<InteractiveObject> target(stage_.hitTarget(x, y));
    updateOver(target.get(), mods);
    // Set before the press or release event, so that event's buttonDown already reflects the new
    // state for Left.
    buttonDown_[button] = down;
    if (down) {
        pressed_[button] = target;
        // Only the left button moves the focus on press.
        if (button == Left) stage_.setFocusFrom(target, "mouseFocusChange", mods.shift, 0);
        send(target.get(), kDownTypes[button], true, nullptr, mods);
        return;
    }
    send(target.get(), kUpTypes[button], true, nullptr, mods);
    // Cleared on every release, so a later release without a matching press gives no click.
    rt::Ref<InteractiveObject> pressed = pressed_[button].lock();
    pressed_[button] = {};
    // A release over a different object than the press gives no click.
    if (pressed != target) return;
    if (button != Left) {
        send(target.get(), kClickTypes[button], true, nullptr, mods);
        return;
    }
    const double now = PollTimer::now();
    // Suppose two clicks on the same object are 400 apart on PollTimer::now: 400 is within 500, so
    // the second click is a double click with clickCount 2.
    const bool isDouble = lastClick_.lock() == target && now - lastClickTime_ <= kDoubleClickMs;
    send(target.get(), "click", true, nullptr, mods, 0, isDouble ? 2 : 1);
    if (isDouble && target->doubleClickEnabled) send(target.get(), "doubleClick", true, nullptr, mods, 0, 2);
    // After a double click the record resets, so a third quick click counts as a single again.
    lastClick_ = isDouble ? rt::WeakRef<InteractiveObject>() : rt::WeakRef<InteractiveObject>(target);
    lastClickTime_ = isDouble ? -1e9 : now;
}

void InputRouter::mouseWheel(int delta, const Modifiers& mods) {
    // Uses the last stored pointer position; the wheel does not move it.
    rt::Ref<InteractiveObject> target(stage_.hitTarget(stage_.mouseStageX(), stage_.mouseStageY()));
    send(target.get(), "mouseWheel", true, nullptr, mods, delta);
}

void InputRouter::mouseLeave() {
    // A null target sends mouseOut and rollOut up the whole old chain before the stage gets
    // mouseLeave.
    updateOver(nullptr, {});
    stage_.guard([&] { stage_.dispatchEvent(rt::make<Event>(rt::String("mouseLeave"))); });
}

void InputRouter::key(bool down, int keyCode, int charCode, int location, const Modifiers& mods) {
    rt::Ref<InteractiveObject> focus = stage_.get_focus();
    // With nothing focused, the stage itself receives the key event.
    InteractiveObject* target = focus ? focus.get() : &stage_;
    if (down && focus) focus->onKeyDown(keyCode, charCode, mods.shift, mods.ctrl);
    auto e = rt::make<KeyboardEvent>(rt::String(down ? "keyDown" : "keyUp"), true, false, charCode, keyCode, location,
                                     mods.ctrl, mods.alt, mods.shift, mods.ctrl, mods.command);
    stage_.guard([&] { target->dispatchEvent(e); });
    // Tab moves the focus only after the event is sent, and only if no listener prevented its
    // default.
    if (down && keyCode == kTab && !e->isDefaultPrevented()) tabFocus(mods.shift);
}

void InputRouter::textInput(const rt::String& text) {
    rt::Ref<InteractiveObject> focus = stage_.get_focus();
    if (!focus) return;
    // The event is cancelable, and preventing it keeps the focused object's onTextInput from
    // running.
    auto e = rt::make<TextEvent>(rt::String("textInput"), true, true, text);
    stage_.guard([&] { focus->dispatchEvent(e); });
    if (!e->isDefaultPrevented()) stage_.guard([&] { focus->onTextInput(text); });
}

void InputRouter::activate(bool active) {
    stage_.guard([&] { stage_.broadcast(rt::String(active ? "activate" : "deactivate")); });
}

namespace {

// An invisible object and its whole subtree are skipped. A container with tabChildren false may
// itself be collected, but its children are not.
void collectTabbable(DisplayObject& root, std::vector<InteractiveObject*>& out) {
    forEachInTree(root, [&](DisplayObject& o) {
        if (!o.get_visible()) return TreeStep::Skip;
        if (auto* io = dynamic_cast<InteractiveObject*>(&o); io && io->takesTabFocus()) out.push_back(io);
        auto* c = dynamic_cast<DisplayObjectContainer*>(&o);
        return c && !c->tabChildren ? TreeStep::Skip : TreeStep::Descend;
    });
}

}  // namespace

std::vector<InteractiveObject*> InputRouter::tabOrder() {
    std::vector<InteractiveObject*> order;
    for (auto& child : stage_.children()) collectTabbable(*child, order);
    std::stable_sort(order.begin(), order.end(), [](InteractiveObject* a, InteractiveObject* b) {
        // A negative tabIndex ranks last, and stable_sort keeps tree order within a rank. For
        // example, indices 2, -1, 0 give 0, 2, -1.
        auto rank = [](InteractiveObject* o) { return o->tabIndex >= 0 ? o->tabIndex : 0x7fffffff; };
        return rank(a) < rank(b);
    });
    return order;
}

void InputRouter::tabFocus(bool backwards) {
    auto order = tabOrder();
    if (order.empty()) return;
    auto* current = stage_.get_focus().get();
    auto it = std::find(order.begin(), order.end(), current);
    size_t n = order.size(), next;
    if (it == order.end()) next = backwards ? n - 1 : 0;
    else {
        size_t at = size_t(it - order.begin());
        // The order wraps around; adding n avoids size_t underflow. With n 3, forward from 2 gives
        // 0, and backward from 0 gives (0+3-1)%3, which is 2.
        next = backwards ? (at + n - 1) % n : (at + 1) % n;
    }
    stage_.setFocusFrom(rt::Ref<InteractiveObject>(order[next]), "keyFocusChange", backwards, kTab);
}

bool InputRouter::wantsHandCursor() const {
    rt::Ref<InteractiveObject> over = over_.lock();
    // The nearest button-mode sprite up from the pointed object decides; with none, the answer is
    // false.
    for (DisplayObject* o = over.get(); o; o = o->parentLink())
        if (auto* s = dynamic_cast<Sprite*>(o); s && s->buttonMode) return s->useHandCursor;
    return false;
}

void InputRouter::startDrag(Sprite* sprite, bool lockCenter, const std::optional<geom::Box>& bounds) {
    dragged_ = rt::Ref<DisplayObject>(sprite);
    dragBounds_ = bounds;
    dragDX_ = dragDY_ = 0;
    // The offset keeps the grip point: a sprite at x 100 with the pointer at 90 in parent space
    // gets dragDX_ 10, so a later pointer at 150 puts it at 160. With lockCenter, the offsets stay
    // 0.
    if (!lockCenter && sprite && sprite->parentLink()) {
        geom::Vec2 m =
            sprite->parentLink()->concatenatedMatrix().inverse().map(stage_.mouseStageX(), stage_.mouseStageY());
        dragDX_ = sprite->get_x() - m.x;
        dragDY_ = sprite->get_y() - m.y;
    }
}

void InputRouter::stopDrag(Sprite* sprite) {
    // A null argument stops any drag; otherwise only the sprite being dragged is released.
    if (!sprite || dragged_.get() == sprite) dragged_ = nullptr;
}

void InputRouter::moveDragged() {
    if (!dragged_ || !dragged_->parentLink()) return;
    geom::Vec2 m =
        dragged_->parentLink()->concatenatedMatrix().inverse().map(stage_.mouseStageX(), stage_.mouseStageY());
    double x = m.x + dragDX_, y = m.y + dragDY_;
    if (dragBounds_) {
        // The max keeps clamp's upper bound no lower than its lower one when right is below left;
        // left 10 and right 5 pins x to 10.
        x = std::clamp(x, dragBounds_->left(), std::max(dragBounds_->left(), dragBounds_->right()));
        y = std::clamp(y, dragBounds_->top(), std::max(dragBounds_->top(), dragBounds_->bottom()));
    }
    dragged_->set_x(x);
    dragged_->set_y(y);
}

}  // namespace nme
