#pragma once
// format.svg.element.ClipPath: a clipPath element. Its children are loaded as a group's are, but
// it is never drawn itself: elements naming it by clip-path are cut to its shapes.
#include "svg/element/Group.hpp"

namespace kestrin::svg::element {

class ClipPath : public Group {
    RT_CLASS(ClipPath)
public:
    ClipPath(ElementDocument& svg, DOMElement* dom) : Group(svg, dom) {}

    void load() override;

    // clipPathUnits="objectBoundingBox": the shapes are in fractions of the clipped element's
    // bounding box; else in its user space.
    bool boundingBoxUnits = false;
};

}  // namespace kestrin::svg::element
