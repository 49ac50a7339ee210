#pragma once
// transform-origin: the point an element's transform turns and scales about, from its
// attribute or its style attribute; lengths and percentages of the viewport, and the keywords.
#include <optional>

#include "svg/AttributeReader.hpp"

namespace kestrin::svg::element {

// None when the element sets no origin (the transform then acts about 0,0).
std::optional<nme::geom::Vec2> transformOrigin(const AttributeReader& reader, const LengthSource& element,
                                               const rt::Xml& node);

}  // namespace kestrin::svg::element
