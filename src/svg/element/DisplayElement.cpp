/*
 * Implements display logic shared by drawn elements: length records for script geometry, font-size
 * resolution, matrix inheritance, the element's own transform about an origin, inherited styles
 * and the id. Every parent lookup goes through parentDisplay, which steps to the DOM parent and
 * takes its element only if it is a DisplayElement, so a non-display parent counts as none.
 * fontSize recurses along that chain, while takeParentMatrix and parentStyles look one level up.
 */
#include "svg/element/DisplayElement.hpp"

#include <cmath>
#include <limits>

#include "svg/TextNumbers.hpp"
#include "svg/element/TransformOrigin.hpp"

namespace kestrin::svg::element {

DisplayElement::DisplayElement(DOMElement* dom) : Element(dom) {}

// The shown text prefers the node's attribute, then the given text, then the printed number;
// animVal and baseVal are separate records with equal content.
rt::Ref<rt::Anon> DisplayElement::getDOMFloatValue(double value, const rt::String& name, const rt::String& text) const {
    auto* node = get_dom();
    auto valueText = [&]() -> rt::String {
        if (node && node->xml && node->xml->kind() == rt::Xml::Element && node->xml->exists(name))
            return node->xml->get(name);
        if (!text.isNull()) return text;
        return rt::toString(rt::Dynamic(value));
    };
    auto length = [&]() {
        return rt::make<rt::Anon>(std::initializer_list<std::pair<rt::String, rt::Dynamic>>{
            {"unitType", rt::Dynamic(1)},
            {"valueAsString", rt::Dynamic(valueText())},
            {"valueInSpecifiedUnits", rt::Dynamic(value)},
            {"value", rt::Dynamic(value)},
        });
    };
    auto animVal = length();
    auto baseVal = length();
    return rt::make<rt::Anon>(std::initializer_list<std::pair<rt::String, rt::Dynamic>>{
        {"baseVal", rt::Dynamic(baseVal)},
        {"animVal", rt::Dynamic(animVal)},
    });
}

DisplayElement* DisplayElement::parentDisplay() const {
    auto* node = get_dom();
    auto* parent = node ? node->parentNode() : nullptr;
    return parent ? dynamic_cast<DisplayElement*>(parent->element.get()) : nullptr;
}

double DisplayElement::fontSize() const {
    DisplayElement* parent = parentDisplay();
    const rt::Xml* node = xml();
    rt::String text;
    if (node && node->kind() == rt::Xml::Element && node->exists("font-size")) text = trimmed(node->get("font-size"));
    else if (styles && styles->exists("font-size")) text = trimmed(styleText(styles, "font-size"));
    // With no font-size on the node or in its styles, the size is the parent's, or NaN at the top.
    if (text.empty()) return parent ? parent->fontSize() : std::numeric_limits<double>::quiet_NaN();
    std::string_view v = text.view();
    double n = parseNumber(text);
    // Relative sizes scale the parent's size, or the configured medium size when that is not
    // finite: with a parent at 16, 2em gives 32, 2ex gives 16 and 50% gives 8.
    bool relative = v.ends_with("em") || v.ends_with("ex") || v.ends_with('%');
    if (!relative) return n;
    double outer = parent ? parent->fontSize() : std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(outer)) outer = Config::getInstance().mediumFontSize;
    return v.ends_with("em") ? n * outer : v.ends_with("ex") ? n * outer / 2 : n * outer / 100;
}

void DisplayElement::takeParentMatrix(bool keepOwn) {
    if (auto* parent = parentDisplay()) matrixTransform = parent->matrixTransform->clone();
    else if (!keepOwn) matrixTransform = rt::make<nme::Matrix>();
}

void DisplayElement::applyOwnTransform(AttributeReader& reader) {
    const rt::Xml* node = xml();
    if (!node || !node->exists("transform")) return;
    nme::Matrix& m = *matrixTransform;
    // About the origin: moved there, transformed, and moved back.
    const auto origin = transformOrigin(reader, *this, *node);
    // move shifts the translation by (x, y) taken through the current matrix, so the transform is
    // applied about the origin in local coordinates.
    auto move = [&](double x, double y) {
        m.tx += m.a * x + m.c * y;
        m.ty += m.b * x + m.d * y;
    };
    if (origin) move(origin->x, origin->y);
    reader.applyTransform(m, node->get("transform"));
    if (origin) move(-origin->x, -origin->y);
}

rt::Ref<rt::StringMap> DisplayElement::parentStyles(const rt::Ref<rt::StringMap>& fallback) const {
    if (auto* parent = parentDisplay()) return parent->styles;
    return fallback;
}

void DisplayElement::readId() {
    auto* node = get_dom();
    if (!node) return;
    rt::String id = node->xml ? node->xml->get("id") : rt::String();
    // A missing id becomes the empty string, so a node this runs on never keeps a null id.
    node->id = id.isNull() ? rt::String("") : id;
}

}  // namespace kestrin::svg::element
