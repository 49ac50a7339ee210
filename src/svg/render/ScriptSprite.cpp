/*
 * Implements the sprite that stands for one element in script mode. It reaches its DOM node
 * through a weak link and checks its visibility by climbing its parents to the stage. The layer
 * alpha and the clip both feed composite(), which picks the blend mode, so each must call it after
 * changing. The clip is a child Shape that the sprite also uses as its mask. setEvent and
 * removeEvent keep the events array and the kit listeners in step, and the registration exposes
 * the sprite to scripts.
 */
#include "svg/render/ScriptSprite.hpp"

#include "kit/display/Stage.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "svg/dom/DOMElement.hpp"

namespace kestrin::svg {

ScriptSprite::ScriptSprite(DOMElement* dom) : nme::Sprite("ScriptSprite"), dom_(dom) {}

rt::Ref<DOMElement> ScriptSprite::get_dom() const { return dom_.lock(); }

bool ScriptSprite::isVisible() {
    // Returns false when the sprite is off the stage or hidden itself. Otherwise it climbs the
    // parents: an invisible ancestor gives false, reaching a Stage gives true, and running out of
    // parents without meeting a Stage gives false.
    if (!stageOf() || !get_visible()) return false;
    for (nme::DisplayObject* up = parentLink(); up; up = up->parentLink()) {
        if (dynamic_cast<nme::Stage*>(up)) return true;
        if (!up->get_visible()) return false;
    }
    return false;
}

void ScriptSprite::setLayerAlpha(double alpha) {
    layerAlpha_ = alpha;
    // The alpha goes to the sprite first, then composite picks the blend mode: 0.5 gives "layer",
    // while 1 with no clip gives "normal".
    set_alpha(alpha);
    composite();
}

void ScriptSprite::composite() {
    // A clip drawn through a layer keeps its edge soft, as a plain render's does.
    set_blendMode(rt::String(layerAlpha_ < 1 || clip_ ? "layer" : "normal"));
}

double ScriptSprite::layerAlphaAbove() const {
    // Counts only the sprite's ancestors, not the sprite itself, and stops at the first parent
    // that is not a ScriptSprite. With parents at 0.5 and 0.4 the result is 0.2.
    double above = 1;
    for (nme::DisplayObject* up = parentLink(); up; up = up->parentLink()) {
        auto* s = dynamic_cast<ScriptSprite*>(up);
        if (!s) break;
        above *= s->layerAlpha_;
    }
    return above;
}

void ScriptSprite::clipTo(const std::vector<std::vector<nme::ClipShape>>& clips) {
    // The clip shape is made and attached as child and mask only once; later calls just redraw its
    // graphics.
    if (!clip_) {
        clip_ = rt::make<nme::Shape>();
        addChild(clip_);
        set_mask(clip_);
        composite();
    }
    rt::Ref<nme::Graphics> g = clip_->get_graphics();
    g->clear();
    // An empty list, or an empty box on the first clip, leaves the mask with cleared graphics.
    if (clips.empty()) return;
    // One fill over the first clip's box, cut by every clip in turn.
    const nme::LocalBounds box = nme::clipExtent(clips.front());
    if (box.empty) return;
    // Each beginLayer needs its own endLayer, so the closing loop runs once per clip.
    for (const auto& shapes : clips) g->beginLayer(1, shapes);
    g->beginFill(0, 1);
    g->drawRect(box.x, box.y, box.width, box.height);
    g->endFill();
    for (size_t i = 0; i < clips.size(); ++i) g->endLayer();
}

void ScriptSprite::clearClip() {
    if (!clip_) return;
    // The mask is unset before the shape is removed, and composite runs after clip_ is null, so
    // the blend mode can drop back to "normal".
    set_mask(nullptr);
    removeChild(clip_);
    clip_ = nullptr;
    composite();
}

nme::geom::Box ScriptSprite::localBounds() {
    nme::geom::Box b = nme::Sprite::localBounds();
    if (!clip_ || b.isEmpty()) return b;
    // The clip's bounds are mapped into the sprite's space before the intersection. An empty clip
    // makes the whole box empty.
    nme::geom::Box c = clip_->contentToParent().mapBox(clip_->localBounds());
    return c.isEmpty() ? nme::geom::Box{} : b.intersection(c);
}

void ScriptSprite::setEvent(const rt::String& type, const rt::Dynamic& listener, bool useCapture) {
    // The match uses rt::equals on the listener alone, so a listener already added under another
    // type is not added again.
    for (const auto& e : events->items())
        if (rt::equals(e, listener)) return;
    events->push(listener);
    addEventListener(type, listener, useCapture);
}

void ScriptSprite::removeEvent(const rt::String& type, const rt::Dynamic& listener, bool useCapture) {
    auto& items = events->items();
    for (size_t i = 0; i < items.size(); ++i) {
        // Only the first match is removed. A listener that setEvent never added leaves the kit
        // listeners untouched.
        if (!rt::equals(items[i], listener)) continue;
        items.erase(items.begin() + long(i));
        removeEventListener(type, listener, useCapture);
        return;
    }
}

RT_REGISTER(ScriptSprite, "format.svg.ScriptSprite", [](rt::ClassBuilder<ScriptSprite>& b) {
    b.extends<nme::Sprite>()
        .constructor([](rt::Args a) -> rt::Dynamic {
            return rt::Dynamic(rt::make<ScriptSprite>(rt::lenientArg<DOMElement*>(a, 0)));
        })
        .property("dom", [](ScriptSprite& s) { return rt::Dynamic(s.get_dom()); })
        .field<&ScriptSprite::events>("events")
        .method<&ScriptSprite::get_dom>("get_dom")
        .method<&ScriptSprite::isVisible>("isVisible")
        .method<&ScriptSprite::setEvent>("setEvent(type, listener, useCapture)", rt::defaults(false))
        .method<&ScriptSprite::removeEvent>("removeEvent(type, listener, useCapture)", rt::defaults(false));
});

}  // namespace kestrin::svg
