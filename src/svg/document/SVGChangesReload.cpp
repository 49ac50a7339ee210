// DOM change tracking: the reload of what changed, then the waiting use references and images.
#include "runtime/core/Sort.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/DisplayElement.hpp"
#include "svg/element/Use.hpp"

namespace kestrin::svg {

namespace {

bool hasChildNodes(const DOMElement& d) { return d.childCount() > 0; }

// Nodes with children come after shallower nodes. This is no strict weak ordering, so only a
// sort that stays sound under any comparison may use it.
int reloadOrder(const rt::Dynamic& x, const rt::Dynamic& y) {
    auto* a = x.as<DOMElement>();
    auto* b = y.as<DOMElement>();
    if (!a || !b) return 0;
    if (a->_level > b->_level && hasChildNodes(*a)) return 1;
    if (a->_level < b->_level && hasChildNodes(*b)) return -1;
    return 0;
}

}  // namespace

void SVGData::reloadChangedDOMElements(const ReloadCallback& callback) {
    rt::stableSort(*mDOMChanged, [](const rt::Dynamic& a, const rt::Dynamic& b) { return reloadOrder(a, b); });
    while (mDOMChanged->length() > 0) {
        rt::Ref<DOMElement> d(mDOMChanged->shift().as<DOMElement>());
        if (!d) continue;
        rt::Ref<element::Element> e(element::elementOf(d.get()));
        bool reloaded = false;
        if (!e || !e->isLoaded) {
            loadElement(*d, e.get(), nullptr);
            reloaded = true;
        }
        rt::Ref<element::Element> c(element::elementOf(d.get()));
        if (!c) continue;
        if (callback && c->isDirty)
            if (auto* display = dynamic_cast<element::DisplayElement*>(c.get())) callback(*display, reloaded);
        c->isDirty = false;
    }
    while (!mUsesNeedToLoad.empty()) {
        rt::Ref<element::Use> use = mUsesNeedToLoad.front();
        mUsesNeedToLoad.erase(mUsesNeedToLoad.begin());
        if (use) loadUseByHref(*use, nullptr);
    }
    resolveGradientReferences();
    readPaintsAgainNow();
    if (mImagesNeedToLoad->length() > 0) loadImageByHref();
    else dispatchEvent(rt::make<nme::Event>(rt::String("complete"), false, false));
}

}  // namespace kestrin::svg
