/*
 * Loads a foreignObject in the usual order (handlers, placement, id, box lengths, styles) and
 * lazily makes the sprite that a document script fills.
 */
#include "svg/element/ForeignObject.hpp"

#include "svg/element/LoadSteps.hpp"

namespace kestrin::svg::element {

ForeignObject::ForeignObject(ElementDocument& svg, DOMElement* dom) : BoxElement(svg, dom) {
    if (dom) dom->type = ElementType::elmForeignObject;
}

void ForeignObject::load() {
    // The id is read even when the document is gone; only lengths and styles need the reader.
    DisplayEventElement::load();
    AttributeReader* reader = placeInParent();
    readId();
    if (!reader || !xml()) return;
    readLengths(*this, *reader, box());
    // The current styles are passed as the fallback, so without a display parent the earlier
    // styles stay the base.
    styles = reader->getStyles(
        *xml(), parentStyles(styles), containerInherited(),
        {"display", "opacity", "clip-path", "mask", "filter", "overflow", "mix-blend-mode", "isolation"});
}

void ForeignObject::setAttribute(const rt::String& name) {
    // Box attributes are read again in place; any other name, on* included, goes on to the base.
    if (!reReadLength(*this, getSVG(), name, box())) DisplayEventElement::setAttribute(name);
}

nme::Sprite& ForeignObject::get_sprite() {
    // Made on the first call; later calls return the same sprite.
    if (!mSprite) mSprite = rt::make<nme::Sprite>();
    return *mSprite;
}

}  // namespace kestrin::svg::element
