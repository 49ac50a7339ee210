/*
 * Links element objects to their DOM nodes and finds the owning svg node, whose viewBox is what
 * lengths inside an element measure against.
 */
#include "svg/element/Element.hpp"

namespace kestrin::svg::element {

Element* elementOf(const DOMElement* node) { return node ? dynamic_cast<Element*>(node->element.get()) : nullptr; }

DOMElement* attachToNode(NodeElement& object, DOMElement& dom) {
    // The node holds a strong reference to its element object; the element keeps only weak links
    // back.
    dom.element = rt::Ref<NodeElement>(&object);
    dom.isOrphan = false;
    DOMElement* parent = dom.parentNode();
    if (!parent) return nullptr;
    // A direct svg parent is the owner; otherwise the parent's element passes on its own owner, so
    // a parent without an element object yields null.
    if (parent->type == ElementType::elmSvg) return parent;
    auto* above = elementOf(parent);
    return above ? above->get_ownerSVG() : nullptr;
}

std::optional<LengthSource::Size> viewBoxOf(const DOMElement* owner) {
    auto* svg = elementOf(owner);
    return svg ? svg->viewBoxSize() : std::nullopt;
}

Element::Element(DOMElement* dom) : dom_(dom) {
    if (dom) ownerSVG_ = attachToNode(*this, *dom);
}

// Null once the node is gone.
const rt::Xml* Element::xml() const {
    auto node = dom_.lock();
    return node ? node->xml.get() : nullptr;
}

std::optional<LengthSource::Size> Element::ownerViewBox() const { return viewBoxOf(get_ownerSVG()); }

}  // namespace kestrin::svg::element
