#include "svg/element/Image.hpp"

#include "svg/element/LoadSteps.hpp"

namespace kestrin::svg::element {

Image::Image(ElementDocument& svg, DOMElement* dom) : DisplayEventElement(svg, dom) {
    if (dom) dom->type = ElementType::elmImage;
}

void Image::load() {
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
    if (const rt::Xml* node = xml()) styles = reader.getStyles(*node, parentStyles(), {"visibility"}, {"display", "opacity"});
}

void Image::setAttribute(const rt::String& name) {
    if (!reReadBox(*this, getSVG(), name, {x, y, width, height})) DisplayEventElement::setAttribute(name);
}

rt::Dynamic Image::getBBox() {
    return rt::Dynamic(rt::make<rt::Anon>(std::initializer_list<std::pair<rt::String, rt::Dynamic>>{
        {"width", rt::Dynamic(width)},
        {"x", rt::Dynamic(x)},
        {"y", rt::Dynamic(y)},
        {"height", rt::Dynamic(height)},
    }));
}

}  // namespace kestrin::svg::element
