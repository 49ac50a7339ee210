#pragma once
// format.svg.element.ForeignObject: a foreignObject element, a kit sprite that a document
// script fills.
#include "kit/display/Sprite.hpp"
#include "svg/element/BoxElement.hpp"

namespace kestrin::svg::element {

class ForeignObject : public BoxElement {
    RT_CLASS(ForeignObject)
public:
    ForeignObject(ElementDocument& svg, DOMElement* dom);

    rt::Ref<nme::Sprite> mSprite;
    rt::Dynamic spriteValue;  // what a write by name stores; get_sprite does not read it

    void load() override;
    void setAttribute(const rt::String& name) override;
    // The hosted sprite, made empty on the first call.
    nme::Sprite& get_sprite();
};

}  // namespace kestrin::svg::element
