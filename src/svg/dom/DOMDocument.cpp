/*
 * Finds nodes by id with a depth-first walk from the root and makes detached nodes for scripts;
 * both create methods give nodes with no parent that announce no changes.
 */
#include "svg/dom/DOMDocument.hpp"

#include "runtime/core/Error.hpp"
#include "runtime/text/XmlName.hpp"

namespace kestrin::svg {

namespace {

// A null id matches only another null, so an empty id never matches a node without one.
bool sameId(const rt::String& a, const rt::String& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return a.view() == b.view();
}

}  // namespace

rt::Ref<DOMElement> DOMDocument::findChildInGroup(DOMElement& group, const rt::String& id) const {
    size_t count = group.childCount();
    // Stops at the smaller of the child count at entry and the current count.
    for (size_t i = 0; i < count && i < group.childCount(); ++i) {
        rt::Ref<DOMElement> child(group.childAt(i));
        if (!child) continue;
        if (sameId(child->id, id)) return child;
        // A foreignObject can itself match, but its subtree is not searched.
        if (child->type == ElementType::elmForeignObject) continue;
        if (auto found = findChildInGroup(*child, id)) return found;
    }
    return nullptr;
}

rt::Ref<DOMElement> DOMDocument::getElementById(const rt::String& id) const {
    if (!root) return nullptr;
    if (sameId(root->id, id)) return root;
    return findChildInGroup(*root, id);
}

rt::Ref<DOMElement> DOMDocument::createElement(const rt::String& name) {
    if (!rt::isXmlName(name.view())) rt::throwError(rt::String("Invalid element name '" + name.str() + "'"));
    return rt::make<DOMElement>(nullptr, rt::Xml::createElement(name), true);
}

rt::Ref<DOMElement> DOMDocument::createTextNode(const rt::String& text) {
    // The text is parsed as XML and the first child of the result is taken; a null string is
    // parsed as empty.
    auto doc = rt::Xml::parse(text.isNull() ? rt::String("") : text);
    return rt::make<DOMElement>(nullptr, doc->firstChild(), true);
}

}  // namespace kestrin::svg
