#pragma once
// format.svg.DOMDocument: what a document's scripts see as "document": the root node, lookup by
// id and detached new nodes.
#include "svg/dom/DOMElement.hpp"

namespace kestrin::svg {

class DOMDocument : public rt::Object {
    RT_CLASS(DOMDocument)
public:
    explicit DOMDocument(rt::Ref<DOMElement> root) : root(std::move(root)) {}

    rt::Ref<DOMElement> root;

    rt::Ref<DOMElement> findChildInGroup(DOMElement& group, const rt::String& id) const;
    rt::Ref<DOMElement> getElementById(const rt::String& id) const;
    // The element is made directly, so a name is only ever a name; one that is not an XML
    // name is refused.
    static rt::Ref<DOMElement> createElement(const rt::String& name);
    static rt::Ref<DOMElement> createTextNode(const rt::String& text);
};

}  // namespace kestrin::svg
