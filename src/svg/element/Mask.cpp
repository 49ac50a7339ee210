#include "svg/element/Mask.hpp"

#include "svg/TextNumbers.hpp"

namespace kestrin::svg::element {

void Mask::load() {
    // Without a display parent a group keeps its matrix: a reload starts again from none.
    matrixTransform = rt::make<nme::Matrix>();
    Group::load();
    const rt::Xml* node = xml();
    ElementDocument* svg = getSVG();
    if (!node || !svg) return;
    region = readEffectRegion(*this, svg->getAttrReader(), "maskUnits");
    contentBoxUnits = boundingBoxUnits(*node, "maskContentUnits", false);
    rt::String type = styleText(styles, "mask-type");
    if (type.empty() && node->exists("mask-type")) type = node->get("mask-type");
    alphaOnly = trimmed(type) == "alpha";
}

}  // namespace kestrin::svg::element
