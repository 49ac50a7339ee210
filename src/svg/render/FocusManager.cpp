/*
 * Keeps one document's keyboard focus: the focused node, a tab list of DOM nodes added by set(),
 * and one focus sprite that frames the focused element's sprite. Writing activeDOMElement goes
 * through updateFocus, which sends "focusout" to the previous node and either moves the frame or
 * takes it off. initFocus and moveFocus walk the tab list and remove invisible entries as they
 * meet them. Removing an entry clears its sprite's focusable flag, so set() can add it again. Each
 * SVGData gets its manager from the maker installed while this file's statics are initialised.
 */
#include "svg/render/FocusManager.hpp"

#include "kit/display/Graphics.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/DisplayEventElement.hpp"
#include "svg/render/GfxScriptSprite.hpp"

namespace kestrin::svg {

namespace {

// Every new document gets its manager from here.
const bool registered = [] {
    SVGData::focusManagerMaker() = [](SVGData& svg) -> rt::Ref<rt::Object> { return rt::make<FocusManager>(&svg); };
    return true;
}();

// Takes the sprite off its parent and clears its graphics. A sprite with no parent is left
// untouched.
void takeOff(nme::Sprite& s) {
    if (auto* p = s.parentLink()) {
        p->removeChild(rt::Ref<nme::DisplayObject>(&s));
        s.get_graphics()->clear();
    }
}

}  // namespace

// The focus sprite takes no mouse events, for itself or its children, so it does not catch clicks
// meant for the framed element.
FocusManager::FocusManager(SVGData* svg) : svg_(static_cast<nme::EventDispatcher*>(svg)) {
    (void)registered;
    mFocusSprite = rt::make<nme::Sprite>();
    mFocusSprite->mouseEnabled = false;
    mFocusSprite->mouseChildren = false;
}

// Returns null once the document is gone, since svg_ is only a weak reference.
SVGData* FocusManager::mSvg() const { return static_cast<SVGData*>(svg_.lock().get()); }

element::DisplayEventElement* FocusManager::eventElement(const DOMElement* node) {
    return node ? dynamic_cast<element::DisplayEventElement*>(node->element.get()) : nullptr;
}

bool FocusManager::visible(const DOMElement* node) {
    auto* e = eventElement(node);
    return e && e->isVisible();
}

bool FocusManager::focusable(const DOMElement* node) {
    auto* e = eventElement(node);
    return e && e->isFocusable();
}

DOMElement* FocusManager::entry(int index) const { return mDOMTabList->get(index).as<DOMElement>(); }

// The new node is stored before updateFocus runs, so "focusout" handlers already see it as active.
// The return value is the newly stored node.
rt::Ref<DOMElement> FocusManager::set_activeDOMElement(const rt::Ref<DOMElement>& node) {
    rt::Ref<DOMElement> previous = activeDOMElement_;
    activeDOMElement_ = node;
    updateFocus(previous);
    return activeDOMElement_;
}

// A null sprite, or one already flagged as focusable, is ignored. The flag is what keeps a node
// out of the list twice.
void FocusManager::set(GfxScriptSprite* sprite) {
    if (!sprite || sprite->focusable) return;
    mDOMTabList->push(rt::Dynamic(sprite->getSprite()->get_dom()));
    sprite->focusable = true;
}

void FocusManager::updateFocus(const rt::Ref<DOMElement>& previous) {
    // "focusout" is sent whenever the previous node has a handler, even when the same node is set
    // again.
    if (auto* e = eventElement(previous.get()); e && e->hasEvent("focusout"))
        e->execEvent("focusout", element::focusEvent("focusout", rt::Dynamic(previous)));
    if (activeDOMElement_) {
        // Setting the node that is already active leaves the frame as it is.
        if (activeDOMElement_ != previous) drawFocus();
    } else {
        takeOff(*mFocusSprite);
    }
}

void FocusManager::drawFocus() {
    auto* e = eventElement(activeDOMElement_.get());
    auto* target = e ? dynamic_cast<GfxScriptSprite*>(e->iteratedWith.get()) : nullptr;
    if (!target) return;  // not drawn in script mode: nothing to frame
    rt::Ref<ScriptSprite> s = target->getSprite();
    // The frame is moved only when it sits under a different parent; a frame already under s is
    // kept there.
    if (mFocusSprite->parentLink() != s.get()) takeOff(*mFocusSprite);
    auto g = mFocusSprite->get_graphics();
    const rt::Dynamic line[] = {rt::Dynamic(3), rt::Dynamic(0xFF), rt::Dynamic(0.5)};
    g->lineStyle(rt::Args(line));
    g->beginFill(0, 0);
    // The frame is the sprite's bounds in its own coordinates. The fill has alpha 0, so only the
    // outline shows.
    auto r = s->getRect(s.get());
    g->drawRect(r->x, r->y, r->width, r->height);
    // Calling lineStyle with no arguments ends the outline before endFill.
    g->lineStyle(rt::Args());
    g->endFill();
    s->addChild(mFocusSprite);
}

void FocusManager::clearFocus() { takeOff(*mFocusSprite); }

void FocusManager::redrawFocus() {
    clearFocus();
    if (activeDOMElement_) drawFocus();
}

// An index outside 0 .. length-1 throws a runtime error that names the index and the list's
// length.
void FocusManager::removeFromTabList(int index) {
    if (index < 0 || size_t(index) >= mDOMTabList->length())
        rt::throwError(rt::String("FocusManager.removeFromTabList: index " + std::to_string(index) +
                                  " is out of range (" + std::to_string(mDOMTabList->length()) + " entries)"));
    auto* e = eventElement(entry(index));
    // Clearing the flag lets set() add this sprite again later.
    if (auto* target = e ? dynamic_cast<GfxScriptSprite*>(e->iteratedWith.get()) : nullptr) target->focusable = false;
    mDOMTabList->items().erase(mDOMTabList->items().begin() + index);
}

// Does nothing while a node is already active. For example, given [hidden A, B] going forward, A
// is removed at index 0 and B is then tested at index 0. Visible but unfocusable entries are kept
// and skipped.
bool FocusManager::initFocus(bool reverse) {
    if (activeDOMElement_) return false;
    int i = reverse ? int(mDOMTabList->length()) - 1 : 0;
    while (i >= 0 && i < int(mDOMTabList->length())) {
        DOMElement* node = entry(i);
        if (!visible(node)) {
            removeFromTabList(i);
            if (reverse) --i;
            continue;
        }
        if (focusable(node)) {
            set_activeDOMElement(rt::Ref<DOMElement>(node));
            return true;
        }
        i += reverse ? -1 : 1;
    }
    return false;
}

// For example, given [A, B, C] with B active, forward sets candidate A, then finds B, then takes
// C. If C is not focusable, candidate stays A, so focus wraps round. An active node that is not in
// the list gets the first focusable node in scan order.
void FocusManager::moveFocus(bool backward) {
    if (initFocus(backward)) return;
    if (!activeDOMElement_ || mDOMTabList->length() == 0) return;
    bool found = false;
    rt::Ref<DOMElement> candidate;
    int i = backward ? int(mDOMTabList->length()) - 1 : 0;
    while (i >= 0 && i < int(mDOMTabList->length())) {
        DOMElement* node = entry(i);
        if (node == activeDOMElement_.get()) {
            found = true;
        } else if (!visible(node)) {
            removeFromTabList(i);
            if (backward) --i;  // forward, the next entry has moved into this index
            continue;
        } else if (focusable(node) && (!candidate || found)) {
            candidate = node;
            if (found) break;
        }
        i += backward ? -1 : 1;
    }
    if (candidate) set_activeDOMElement(candidate);
}

void FocusManager::nextFocus() { moveFocus(false); }
void FocusManager::previousFocus() { moveFocus(true); }

// The activeDOMElement property writes through set_activeDOMElement, so a script assignment also
// sends "focusout" and redraws the frame.
RT_REGISTER(FocusManager, "format.svg.FocusManager", [](rt::ClassBuilder<FocusManager>& b) {
    b.field<&FocusManager::activeDOMElementMouseTarget>("activeDOMElementMouseTarget")
        .property<&FocusManager::get_activeDOMElement, &FocusManager::set_activeDOMElement>("activeDOMElement")
        .method<&FocusManager::get_activeDOMElement>("get_activeDOMElement")
        .method<&FocusManager::set_activeDOMElement>("set_activeDOMElement(node)")
        .property("mSvg", [](FocusManager& f) { return rt::Dynamic(rt::Ref<rt::Object>(f.mSvg())); })
        .field<&FocusManager::mDOMTabList>("mDOMTabList")
        .field<&FocusManager::mFocusSprite>("mFocusSprite")
        .method("set", 1,
                [](FocusManager& f, rt::Args a) {
                    f.set(rt::memberArg<GfxScriptSprite*>(a, 0));
                    return rt::Dynamic();
                })
        .method<&FocusManager::initFocus>("initFocus(reverse)", rt::defaults(false))
        .method<&FocusManager::nextFocus>("nextFocus")
        .method<&FocusManager::previousFocus>("previousFocus")
        .method<&FocusManager::removeFromTabList>("removeFromTabList(index)")
        .method<&FocusManager::updateFocus>("updateFocus(previous)")
        .method<&FocusManager::clearFocus>("clearFocus")
        .method<&FocusManager::redrawFocus>("redrawFocus")
        .method<&FocusManager::drawFocus>("drawFocus");
});

}  // namespace kestrin::svg
