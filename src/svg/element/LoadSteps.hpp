#pragma once
// The load steps that several element kinds share.
#include <array>
#include <initializer_list>
#include <span>
#include <vector>

#include "svg/element/Element.hpp"

namespace kestrin::svg::element {

class ElementDocument;

// The styles that containers read and pass down.
const std::vector<rt::String>& containerInherited();
// Whether the element's node has a parent node.
bool hasDomParent(const Element& e);
// dom.id = "inkscape:label", else "id"; unchanged without both.
void readContainerId(DOMElement* dom);

// One length attribute of an element and the field it is read into (0 when absent).
struct Length {
    const char* name;
    double* field;
    bool needsParent = false;  // a change is re-read only while the node has a parent node
};
void readLengths(const Element& e, const AttributeReader& reader, std::span<const Length> lengths);
// Re-reads the changed attribute `name` when it is one of `lengths`; false otherwise.
bool reReadLength(const Element& e, ElementDocument* svg, const rt::String& name, std::span<const Length> lengths);

inline void readLengths(const Element& e, const AttributeReader& reader, std::initializer_list<Length> lengths) {
    readLengths(e, reader, std::span<const Length>(lengths.begin(), lengths.size()));
}
inline bool reReadLength(const Element& e, ElementDocument* svg, const rt::String& name,
                         std::initializer_list<Length> lengths) {
    return reReadLength(e, svg, name, std::span<const Length>(lengths.begin(), lengths.size()));
}

// The box of use, foreignObject and image elements: x and y guarded, width and height not.
inline std::array<Length, 4> boxLengths(double& x, double& y, double& width, double& height) {
    return {{{"x", &x, true}, {"y", &y, true}, {"width", &width}, {"height", &height}}};
}

}  // namespace kestrin::svg::element
