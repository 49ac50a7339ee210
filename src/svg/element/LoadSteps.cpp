// The load steps that several element kinds share.
#include "svg/element/LoadSteps.hpp"

namespace kestrin::svg::element {

const std::vector<rt::String>& containerInherited() {
    static const std::vector<rt::String> names = {"visibility", "fill", "fill-opacity", "stroke", "stroke-opacity",
                                                  "stroke-width", "stroke-miterlimit", "font-family", "font-size",
                                                  "font-weight", "letter-spacing", "kerning"};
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

}  // namespace kestrin::svg::element

#include "svg/element/ElementDocument.hpp"

namespace kestrin::svg::element {

bool reReadBox(const Element& e, ElementDocument* svg, const rt::String& name, Box box) {
    std::string_view n = name.view();
    double* field = n == "width" ? &box.width : n == "height" ? &box.height : nullptr;
    if (!field && hasDomParent(e)) field = n == "x" ? &box.x : n == "y" ? &box.y : nullptr;
    if (!field || !svg) return false;
    *field = svg->getAttrReader().getFloat(e, name, 0);
    return true;
}

}  // namespace kestrin::svg::element
