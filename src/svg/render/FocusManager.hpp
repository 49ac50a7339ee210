#pragma once
// format.svg.FocusManager: keyboard focus of one document in script mode: which node has it, the
// tab list of focusable nodes, moving along it, telling the node that loses focus, and the focus
// rectangle over the focused element's sprite. The manager itself sends only "focusout"; the
// renderer sends "focus" and "focusin".
#include "kit/display/Sprite.hpp"
#include "runtime/core/Containers.hpp"

namespace kestrin::svg {

class DOMElement;
class GfxScriptSprite;
class SVGData;

namespace element {
class DisplayEventElement;
}

class FocusManager : public rt::Object {
    RT_CLASS(FocusManager)
public:
    explicit FocusManager(SVGData* svg);

    rt::Ref<DOMElement> activeDOMElementMouseTarget;
    rt::Ref<DOMElement> get_activeDOMElement() const { return activeDOMElement_; }
    rt::Ref<DOMElement> set_activeDOMElement(const rt::Ref<DOMElement>& node);
    SVGData* mSvg() const;
    rt::Ref<rt::Array> mDOMTabList = rt::make<rt::Array>();
    rt::Ref<nme::Sprite> mFocusSprite;

    void set(GfxScriptSprite* sprite);
    bool initFocus(bool reverse = false);
    void nextFocus();
    void previousFocus();
    void removeFromTabList(int index);
    void updateFocus(const rt::Ref<DOMElement>& previous);
    void clearFocus();
    void redrawFocus();
    void drawFocus();

private:
    DOMElement* entry(int index) const;
    static element::DisplayEventElement* eventElement(const DOMElement* node);
    static bool visible(const DOMElement* node);
    static bool focusable(const DOMElement* node);
    // Moves focus along the list: forward from the start, or backward from the end.
    void moveFocus(bool backward);

    rt::Ref<DOMElement> activeDOMElement_;
    rt::WeakRef<rt::Object> svg_;  // the document owns its manager
};

}  // namespace kestrin::svg
