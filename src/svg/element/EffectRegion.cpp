/*
 * Reads and resolves the region that a mask or filter reaches. readEffectRegion first decides the
 * units, then reads the four sides with defaults that depend on them; EffectRegion::in turns the
 * stored numbers into a user-space box for the element's bounds.
 */
#include "svg/element/EffectRegion.hpp"

#include <cmath>

#include "svg/TextNumbers.hpp"
#include "svg/element/Element.hpp"

namespace kestrin::svg::element {

// Whitespace is trimmed first; an unknown value such as "foo" falls back to `byDefault`, as an
// absent one does.
bool boundingBoxUnits(const rt::Xml& node, const char* name, bool byDefault) {
    if (!node.exists(name)) return byDefault;
    const rt::String units = trimmed(node.get(name));
    if (units == "objectBoundingBox") return true;
    if (units == "userSpaceOnUse") return false;
    return byDefault;
}

std::optional<nme::geom::Box> EffectRegion::in(const std::optional<nme::geom::Box>& bounds) const {
    if (!boundingBoxUnits) return nme::geom::Box{x, y, width, height};
    // Width and height must both be positive, and the negated tests also reject NaN. Example: x
    // -0.1 and width 1.2 over a box at x 10 with width 100 give x 0 and width 120.
    if (!bounds || !(bounds->width > 0) || !(bounds->height > 0)) return std::nullopt;
    return nme::geom::Box{bounds->x + x * bounds->width, bounds->y + y * bounds->height, width * bounds->width,
                          height * bounds->height};
}

EffectRegion readEffectRegion(const Element& e, const AttributeReader& reader, const char* unitsName) {
    EffectRegion region;
    const rt::Xml* node = e.xml();
    // Without XML the struct's defaults stand: bounding-box units, -0.1 and 1.2.
    if (!node) return region;
    region.boundingBoxUnits = boundingBoxUnits(*node, unitsName, true);
    struct Side {
        const char* name;
        double* field;
        double userDefault;  // -10% and 120% of the viewport in user space
    };
    const LengthSource::Size viewport = reader.viewportSize(e);
    // A viewport 200 wide gives a default x of -20 and width of 240.
    const Side sides[] = {{"x", &region.x, -0.1 * viewport.width},
                          {"y", &region.y, -0.1 * viewport.height},
                          {"width", &region.width, 1.2 * viewport.width},
                          {"height", &region.height, 1.2 * viewport.height}};
    for (const Side& side : sides) {
        // In user space every side comes from getFloat; in bounding-box units an absent or
        // unparsable attribute keeps the struct's default.
        if (!region.boundingBoxUnits) {
            *side.field = reader.getFloat(e, side.name, side.userDefault);
        } else if (node->exists(side.name)) {
            // A fraction of the box, or a percentage of it.
            const rt::String text = trimmed(node->get(side.name));
            const double v = parseNumber(text);
            // "50%" and "0.5" both give 0.5.
            if (std::isfinite(v)) *side.field = text.view().ends_with('%') ? v / 100 : v;
        }
        // A non-finite result from either path becomes 0.
        if (!std::isfinite(*side.field)) *side.field = 0;
    }
    return region;
}

}  // namespace kestrin::svg::element
