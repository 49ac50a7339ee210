#pragma once
// format.svg.element.FilterElement: a filter element. It is never drawn itself; its primitives
// (the fe* children) are read from the document when an element naming it by filter is drawn.
#include "svg/element/EffectRegion.hpp"
#include "svg/element/Group.hpp"

namespace kestrin::svg::element {

class FilterElement : public Group {
    RT_CLASS(FilterElement)
public:
    FilterElement(ElementDocument& svg, DOMElement* dom) : Group(svg, dom) {}

    void load() override;

    EffectRegion region;  // filterUnits: bounding-box units by default
    bool primitiveBoxUnits = false;  // primitiveUnits="objectBoundingBox"
};

}  // namespace kestrin::svg::element
