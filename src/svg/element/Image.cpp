/*
 * Loads an image element (handlers, placement, id, box lengths, then styles), reads its box
 * lengths again when one changes, and gives scripts its box.
 */
#include "svg/element/Image.hpp"

#include "svg/element/LoadSteps.hpp"

namespace kestrin::svg::element {

Image::Image(ElementDocument& svg, DOMElement* dom) : DisplayEventElement(svg, dom) {
    if (dom) dom->type = ElementType::elmImage;
}

void Image::load() {
    DisplayEventElement::load();
    AttributeReader* reader = placeInParent();
    readId();
    if (!reader || !xml()) return;
    readLengths(*this, *reader, boxLengths(x, y, width, height));
    // Unlike the containers, only "visibility" is passed as the inherited list, and there is no
    // fallback when there is no display parent.
    styles = reader->getStyles(*xml(), parentStyles(), {"visibility"},
                               {"display", "opacity", "clip-path", "mask", "filter", "mix-blend-mode"});
}

void Image::setAttribute(const rt::String& name) {
    if (!reReadLength(*this, getSVG(), name, boxLengths(x, y, width, height))) DisplayEventElement::setAttribute(name);
}

// The box is x, y, width and height as they were read, with no transform applied.
rt::Dynamic Image::getBBox() {
    return rt::Dynamic(rt::make<rt::Anon>(std::initializer_list<std::pair<rt::String, rt::Dynamic>>{
        {"width", rt::Dynamic(width)},
        {"x", rt::Dynamic(x)},
        {"y", rt::Dynamic(y)},
        {"height", rt::Dynamic(height)},
    }));
}

}  // namespace kestrin::svg::element
