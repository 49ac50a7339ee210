#pragma once
// The load steps that several element kinds share.
#include <vector>

#include "svg/element/Element.hpp"

namespace kestrin::svg::element {

// The styles that containers read and pass down.
const std::vector<rt::String>& containerInherited();
// Whether the element's node has a parent node.
bool hasDomParent(const Element& e);
// dom.id = "inkscape:label", else "id"; unchanged without both.
void readContainerId(DOMElement* dom);

}  // namespace kestrin::svg::element

namespace kestrin::svg::element {

class ElementDocument;

// A changed "x" or "y" (only while the node has a parent node), "width" or "height" of a boxed
// element, re-read as a length; false for any other name.
struct Box { double& x; double& y; double& width; double& height; };
bool reReadBox(const Element& e, ElementDocument* svg, const rt::String& name, Box box);

}  // namespace kestrin::svg::element
