#pragma once
// format.svg.ScriptSprite: the sprite that stands for one element of a document drawn in script
// mode. It knows the element's DOM node and the input listeners the renderer put on it, so that
// repeated walks neither duplicate nor reorder them.
#include "kit/display/Sprite.hpp"
#include "runtime/core/Containers.hpp"

namespace kestrin::svg {

class DOMElement;

class ScriptSprite : public nme::Sprite {
    RT_CLASS(ScriptSprite)
public:
    explicit ScriptSprite(DOMElement* dom);

    rt::Ref<DOMElement> get_dom() const;
    // Whether the sprite can be seen on the stage: on it, visible, and every ancestor visible.
    bool isVisible();
    // Adds a kit listener unless the same function (or the same method of the same object) was
    // added through setEvent already, whatever the type.
    void setEvent(const rt::String& type, const rt::Dynamic& listener, bool useCapture = false);
    // Removes a listener that setEvent added; any other listener is left alone.
    void removeEvent(const rt::String& type, const rt::Dynamic& listener, bool useCapture = false);

    rt::Ref<rt::Array> events = rt::make<rt::Array>();
    rt::String pixelSnapping{"always"};

private:
    // The node owns the element that owns this sprite's drawing target, so the link back is weak.
    rt::WeakRef<DOMElement> dom_;
};

}  // namespace kestrin::svg
