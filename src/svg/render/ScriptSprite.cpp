#include "svg/render/ScriptSprite.hpp"

#include "kit/display/Stage.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "svg/dom/DOMElement.hpp"

namespace kestrin::svg {

ScriptSprite::ScriptSprite(DOMElement* dom) : nme::Sprite("ScriptSprite"), dom_(dom) {}

rt::Ref<DOMElement> ScriptSprite::get_dom() const { return dom_.lock(); }

bool ScriptSprite::isVisible() {
    if (!stageOf() || !get_visible()) return false;
    for (nme::DisplayObject* up = parentLink(); up; up = up->parentLink()) {
        if (dynamic_cast<nme::Stage*>(up)) return true;
        if (!up->get_visible()) return false;
    }
    return false;
}

void ScriptSprite::setEvent(const rt::String& type, const rt::Dynamic& listener, bool useCapture) {
    for (const auto& e : events->items())
        if (rt::equals(e, listener)) return;
    events->push(listener);
    addEventListener(type, listener, useCapture);
}

void ScriptSprite::removeEvent(const rt::String& type, const rt::Dynamic& listener, bool useCapture) {
    auto& items = events->items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (!rt::equals(items[i], listener)) continue;
        items.erase(items.begin() + long(i));
        removeEventListener(type, listener, useCapture);
        return;
    }
}

RT_REGISTER(ScriptSprite, "format.svg.ScriptSprite", [](rt::ClassBuilder<ScriptSprite>& b) {
    b.extends<nme::Sprite>()
        .constructor([](rt::Args a) -> rt::Dynamic { return rt::Dynamic(rt::make<ScriptSprite>(rt::arg(a, 0).as<DOMElement>())); })
        .property("dom", [](ScriptSprite& s) { return rt::Dynamic(s.get_dom()); })
        .field<&ScriptSprite::events>("events")
        .method<&ScriptSprite::get_dom>("get_dom")
        .method<&ScriptSprite::isVisible>("isVisible")
        .method<&ScriptSprite::setEvent>("setEvent(type, listener, useCapture)", rt::defaults(false))
        .method<&ScriptSprite::removeEvent>("removeEvent(type, listener, useCapture)", rt::defaults(false));
});

}  // namespace kestrin::svg
