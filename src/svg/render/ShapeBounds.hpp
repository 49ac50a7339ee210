#pragma once
// The bounding box of a shape's outline in its own coordinates, curves bounded by their
// extremes rather than their control points: the box a bounding-box gradient is stretched over.
#include <optional>
#include <vector>

#include "kit/geom/GeomMath.hpp"
#include "svg/element/PathBase.hpp"

namespace kestrin::svg::render {

// Null for an outline without points.
std::optional<nme::geom::Box> shapeBounds(element::PathBase& shape);

}  // namespace kestrin::svg::render
