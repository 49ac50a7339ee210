#pragma once
// format.svg.ScriptSprite: the sprite that stands for one element of a document drawn in script
// mode. It knows the element's DOM node and the input listeners the renderer put on it, so that
// repeated walks neither duplicate nor reorder them.
#include <vector>

#include "kit/display/Shape.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/raster/VectorScene.hpp"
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

    // The element's opacity, when its content composites as one picture: the sprite's alpha
    // over a "layer" blend, or none at 1.
    void setLayerAlpha(double alpha);
    // The layer alphas of the document's sprites above this one, multiplied.
    double layerAlphaAbove() const;
    // Cuts the sprite and its children to the intersection of the clips, each the union of its
    // shapes in the sprite's content coordinates: a mask inside the sprite, so it moves with it.
    // No clips at all show nothing.
    void clipTo(const std::vector<std::vector<nme::ClipShape>>& clips);
    void clearClip();
    // A clipped sprite reaches no further than its clip.
    nme::geom::Box localBounds() override;

    rt::Ref<rt::Array> events = rt::make<rt::Array>();
    rt::String pixelSnapping{"always"};

private:
    void composite();  // the blend mode the layer alpha and the clip ask for

    double layerAlpha_ = 1;
    rt::Ref<nme::Shape> clip_;
    // The node owns the element that owns this sprite's drawing target, so the link back is weak.
    rt::WeakRef<DOMElement> dom_;
};

}  // namespace kestrin::svg
