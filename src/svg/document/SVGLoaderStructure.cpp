// Defs, symbols and desc: elements that hold content without showing it themselves.
#include "svg/document/SVGData.hpp"
#include "svg/element/Element.hpp"

namespace kestrin::svg {

using namespace element;

namespace {

rt::String idOrEmpty(const rt::Xml& xml) {
    rt::String id = xml.get("id");
    return id.isNull() ? rt::String("") : id;
}

void describe(DOMElement& node) {
    node.id = idOrEmpty(*node.xml);
    node.type = ElementType::elmDesc;
    rt::make<Element>(&node);
    for (const auto& child : node.xml->children())
        if (child->kind() == rt::Xml::Element) describe(*rt::make<DOMElement>(&node, child));
}

}  // namespace

rt::Ref<Element> SVGData::loadDefs(DOMElement& dom) {
    rt::Ref<Element> previous(elementOf(&dom));
    auto defs = rt::make<Element>(&dom);
    if (dom.xml->exists("id")) dom.id = dom.xml->get("id");
    dom.type = ElementType::elmDefs;
    loadChildElements(*defs, previous.get(), nullptr, false);
    return defs;
}

void SVGData::saveSymbol(DOMElement& dom) {
    rt::make<Element>(&dom);
    rt::String id = dom.xml->get("id");
    if (!id.isNull()) symbols->set(id, rt::Dynamic(dom.xml->firstElement()));
}

rt::Ref<Element> SVGData::loadDesc(DOMElement& dom) {
    // A reload finds the desc children already there: describe them once.
    for (size_t i = 0; i < dom.childCount(); ++i)
        if (auto* c = dom.childAt(i)) c->setParentNode(nullptr);
    dom.children->items().clear();
    describe(dom);
    return rt::Ref<Element>(elementOf(&dom));
}

}  // namespace kestrin::svg
