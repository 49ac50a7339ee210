#pragma once
// format.svg.element.ForeignObject: a foreignObject element, a kit sprite that a document
// script fills.
#include "kit/display/Sprite.hpp"
#include "svg/element/DisplayEventElement.hpp"

namespace kestrin::svg::element {

class ForeignObject : public DisplayEventElement {
    RT_CLASS(ForeignObject)
public:
    ForeignObject(ElementDocument& svg, DOMElement* dom);

    rt::Ref<nme::Sprite> mSprite;
    double x = 0, y = 0, width = 0, height = 0;
    rt::Dynamic spriteValue;   // what a write by name stores; get_sprite does not read it

    void load() override;
    void setAttribute(const rt::String& name) override;
    rt::Dynamic getDOMX() override;
    rt::Dynamic getDOMY() override;
    rt::Dynamic getDOMWidth() override;
    rt::Dynamic getDOMHeight() override;
    // The hosted sprite, made empty on the first call.
    nme::Sprite& get_sprite();
};

}  // namespace kestrin::svg::element
