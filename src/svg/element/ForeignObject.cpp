#include "svg/element/ForeignObject.hpp"

#include "svg/element/LoadSteps.hpp"

namespace kestrin::svg::element {

ForeignObject::ForeignObject(ElementDocument& svg, DOMElement* dom) : DisplayEventElement(svg, dom) {
    if (dom) dom->type = ElementType::elmForeignObject;
}

void ForeignObject::load() {
    DisplayEventElement::load();
    takeParentMatrix();
    ElementDocument* svg = getSVG();
    if (!svg) return;
    AttributeReader& reader = svg->getAttrReader();
    applyOwnTransform(reader);
    readId();
    x = reader.getFloat(*this, "x", 0);
    y = reader.getFloat(*this, "y", 0);
    width = reader.getFloat(*this, "width", 0);
    height = reader.getFloat(*this, "height", 0);
    if (const rt::Xml* node = xml())
        styles = reader.getStyles(*node, parentStyles(styles), containerInherited(), {"display", "opacity", "overflow"});
}

void ForeignObject::setAttribute(const rt::String& name) {
    if (!reReadBox(*this, getSVG(), name, {x, y, width, height})) DisplayEventElement::setAttribute(name);
}

rt::Dynamic ForeignObject::getDOMX() { return rt::Dynamic(getDOMFloatValue(x, "x", rt::String())); }
rt::Dynamic ForeignObject::getDOMY() { return rt::Dynamic(getDOMFloatValue(y, "y", rt::String())); }
rt::Dynamic ForeignObject::getDOMWidth() { return rt::Dynamic(getDOMFloatValue(width, "width", rt::String())); }
rt::Dynamic ForeignObject::getDOMHeight() { return rt::Dynamic(getDOMFloatValue(height, "height", rt::String())); }

nme::Sprite& ForeignObject::get_sprite() {
    if (!mSprite) mSprite = rt::make<nme::Sprite>();
    return *mSprite;
}

}  // namespace kestrin::svg::element
