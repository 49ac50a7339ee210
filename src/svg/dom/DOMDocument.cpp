#include "svg/dom/DOMDocument.hpp"

#include "runtime/core/Error.hpp"

namespace kestrin::svg {

namespace {

bool sameId(const rt::String& a, const rt::String& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return a.view() == b.view();
}

bool isNameStart(unsigned char c) { return c == '_' || c == ':' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0x80; }
bool isNameChar(unsigned char c) { return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

}  // namespace

rt::Ref<DOMElement> DOMDocument::findChildInGroup(DOMElement& group, const rt::String& id) const {
    size_t count = group.childCount();
    for (size_t i = 0; i < count && i < group.childCount(); ++i) {
        rt::Ref<DOMElement> child(group.childAt(i));
        if (!child) continue;
        if (sameId(child->id, id)) return child;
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
    auto v = name.view();
    bool valid = !v.empty() && isNameStart((unsigned char)v[0]);
    for (char c : v) valid = valid && isNameChar((unsigned char)c);
    if (!valid) rt::throwError(rt::String("Invalid element name '" + name.str() + "'"));
    return rt::make<DOMElement>(nullptr, rt::Xml::createElement(name), true);
}

rt::Ref<DOMElement> DOMDocument::createTextNode(const rt::String& text) {
    auto doc = rt::Xml::parse(text.isNull() ? rt::String("") : text);
    return rt::make<DOMElement>(nullptr, doc->firstChild(), true);
}

}  // namespace kestrin::svg
