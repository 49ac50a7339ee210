#include "svg/element/FilterElement.hpp"

namespace kestrin::svg::element {

void FilterElement::load() {
    // Without a display parent a group keeps its matrix: a reload starts again from none.
    matrixTransform = rt::make<nme::Matrix>();
    Group::load();
    const rt::Xml* node = xml();
    ElementDocument* svg = getSVG();
    if (!node || !svg) return;
    region = readEffectRegion(*this, svg->getAttrReader(), "filterUnits");
    primitiveBoxUnits = boundingBoxUnits(*node, "primitiveUnits", false);
}

}  // namespace kestrin::svg::element
