// Defs, symbols and desc: elements that hold content without showing it themselves.
#include "runtime/core/Error.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Element.hpp"

namespace kestrin::svg {

using namespace element;

namespace {

rt::String idOrEmpty(const rt::Xml& xml) {
    rt::String id = xml.get("id");
    return id.isNull() ? rt::String("") : id;
}

// Every element below a desc node gets a node of its own, desc typed, with a plain element.
void describe(DOMElement& top) {
    std::vector<rt::Ref<DOMElement>> pending{rt::Ref<DOMElement>(&top)};
    while (!pending.empty()) {
        rt::Ref<DOMElement> node = pending.back();
        pending.pop_back();
        if (node->_level >= SVGData::kMaxNesting) rt::throwError("SVG elements nested too deeply");
        node->id = idOrEmpty(*node->xml);
        node->type = ElementType::elmDesc;
        rt::make<Element>(node.get());
        std::vector<rt::Ref<DOMElement>> children;
        for (const auto& child : node->xml->children())
            if (child->kind() == rt::Xml::Element) children.push_back(rt::make<DOMElement>(node.get(), child));
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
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
    if (id.isNull()) return;
    symbols->set(id, rt::Dynamic(dom.xml->firstElement()));
    dom.id = id;  // found by id, so a use can show it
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
