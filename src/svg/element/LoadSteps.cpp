// The load steps that several element kinds share.
#include "svg/element/LoadSteps.hpp"

#include "svg/element/ElementDocument.hpp"

namespace kestrin::svg::element {

const std::vector<rt::String>& containerInherited() {
    static const std::vector<rt::String> names = {
        "visibility", "fill", "fill-opacity", "stroke", "stroke-opacity", "stroke-width", "stroke-miterlimit",
        "font-family", "font-size", "font-weight", "letter-spacing", "kerning",
        // passed down to the shapes and texts inside
        "stroke-linecap", "stroke-linejoin", "fill-rule", "color", "text-anchor", "stroke-dasharray",
        "stroke-dashoffset", "clip-rule", "font-style", "marker-start", "marker-mid", "marker-end", "paint-order",
        "dominant-baseline", "font-stretch", "word-spacing", "writing-mode", "text-orientation",
        "glyph-orientation-vertical",
        // not inherited, but drawn through the texts inside, as a decoration of their lines
        "text-decoration"};
    return names;
}

bool hasDomParent(const Element& e) {
    auto* node = e.get_dom();
    return node && node->parentNode();
}

void readContainerId(DOMElement* dom) {
    if (!dom || !dom->xml) return;
    if (dom->xml->exists("inkscape:label")) dom->id = dom->xml->get("inkscape:label");
    else if (dom->xml->exists("id")) dom->id = dom->xml->get("id");
}

void readLengths(const Element& e, const AttributeReader& reader, std::span<const Length> lengths) {
    for (const auto& l : lengths) *l.field = reader.getFloat(e, l.name, 0);
}

bool reReadLength(const Element& e, ElementDocument* svg, const rt::String& name, std::span<const Length> lengths) {
    for (const auto& l : lengths) {
        if (name.view() != l.name) continue;
        if (!svg || (l.needsParent && !hasDomParent(e))) return false;
        *l.field = svg->getAttrReader().getFloat(e, name, 0);
        return true;
    }
    return false;
}

}  // namespace kestrin::svg::element
