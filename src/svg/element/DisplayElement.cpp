#include "svg/element/DisplayElement.hpp"

namespace kestrin::svg::element {

DisplayElement::DisplayElement(DOMElement* dom) : Element(dom) {}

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

void DisplayElement::takeParentMatrix(bool keepOwn) {
    if (auto* parent = parentDisplay())
        matrixTransform = parent->matrixTransform->clone();
    else if (!keepOwn)
        matrixTransform = rt::make<nme::Matrix>();
}

void DisplayElement::applyOwnTransform(AttributeReader& reader) {
    const rt::Xml* node = xml();
    if (node && node->exists("transform")) reader.applyTransform(*matrixTransform, node->get("transform"));
}

rt::Ref<rt::StringMap> DisplayElement::parentStyles(const rt::Ref<rt::StringMap>& fallback) const {
    if (auto* parent = parentDisplay()) return parent->styles;
    return fallback;
}

void DisplayElement::readId() {
    auto* node = get_dom();
    if (!node) return;
    rt::String id = node->xml ? node->xml->get("id") : rt::String();
    node->id = id.isNull() ? rt::String("") : id;
}

}  // namespace kestrin::svg::element
