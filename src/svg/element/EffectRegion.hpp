#pragma once
// The region a mask or a filter reaches: x, y, width and height either in fractions of the
// element's bounding box or in its user space.
#include <optional>

#include "kit/geom/GeomMath.hpp"
#include "svg/AttributeReader.hpp"

namespace kestrin::svg::element {

class Element;

struct EffectRegion {
    bool boundingBoxUnits = true;
    // -10% / 120% of the box by default, as SVG has it for both.
    double x = -0.1, y = -0.1, width = 1.2, height = 1.2;

    // The region in user space; nullopt when it is in bounding-box units and the element has no
    // box of any area (the element then shows nothing).
    std::optional<nme::geom::Box> in(const std::optional<nme::geom::Box>& bounds) const;
};

// Reads the region of `e`: `unitsName` (maskUnits, filterUnits) says which units; lengths in user
// space are read as any length is, those in bounding-box units as fractions or percentages.
EffectRegion readEffectRegion(const Element& e, const AttributeReader& reader, const char* unitsName);

// Whether the units attribute `name` of the node says objectBoundingBox (else userSpaceOnUse);
// `byDefault` when it is absent or unreadable.
bool boundingBoxUnits(const rt::Xml& node, const char* name, bool byDefault);

}  // namespace kestrin::svg::element
