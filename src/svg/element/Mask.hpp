#pragma once
// format.svg.element.Mask: a mask element. Its children are loaded as a group's are, but it is
// never drawn itself: an element naming it by mask shows as much as the mask's drawing is bright
// (or, for mask-type="alpha", opaque) at each place.
#include "svg/element/EffectRegion.hpp"
#include "svg/element/Group.hpp"

namespace kestrin::svg::element {

class Mask : public Group {
    RT_CLASS(Mask)
public:
    Mask(ElementDocument& svg, DOMElement* dom) : Group(svg, dom) {}

    void load() override;

    EffectRegion region;  // maskUnits: bounding-box units by default
    bool contentBoxUnits = false;  // maskContentUnits="objectBoundingBox"
    bool alphaOnly = false;  // mask-type="alpha"
};

}  // namespace kestrin::svg::element
