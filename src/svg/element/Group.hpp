#pragma once
// format.svg.element.Group: a g element, and the group that holds a use element's copy.
#include "svg/element/DisplayEventElement.hpp"

namespace kestrin::svg::element {

class Group : public DisplayEventElement {
    RT_CLASS(Group)
public:
    // `owner`, when given, replaces the ownerSVG taken from the DOM parent (a use copy's group
    // has no DOM parent and lies in the use element's viewport).
    Group(ElementDocument& svg, DOMElement* dom, DOMElement* owner = nullptr);

    void load() override;
};

}  // namespace kestrin::svg::element
