/*
 * Reads an element's display, visibility and opacity styles, and tells whether a mask or filter
 * value names nothing.
 */
#include "svg/render/Visibility.hpp"

#include <algorithm>
#include <cmath>

#include "svg/AttributeReader.hpp"
#include "svg/TextNumbers.hpp"

namespace kestrin::svg::render {

bool hiddenByStyle(const element::DisplayElement& element, bool container) {
    if (!element.styles) return false;
    // Display "none" is tested before the container check, so it hides containers as well as
    // leaves.
    if (trimmed(styleText(element.styles, "display")) == "none") return true;
    if (container) return false;
    rt::String visibility = trimmed(styleText(element.styles, "visibility"));
    return visibility == "hidden" || visibility == "collapse";
}

double opacityOf(const element::DisplayElement& e) {
    rt::String text = styleText(e.styles, "opacity");
    // A missing opacity means fully opaque. A value that does not parse to a finite number also
    // gives 1, and other values are clamped, so 1.5 becomes 1.
    double v = text.empty() ? 1 : parseNumber(text);
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1;
}

bool noEffect(const rt::String& value) {
    const rt::String t = trimmed(value);
    return t.empty() || t == "none";
}

}  // namespace kestrin::svg::render
