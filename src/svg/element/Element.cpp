#include "svg/element/Element.hpp"

namespace kestrin::svg::element {

Element* elementOf(const DOMElement* node) {
    return node ? dynamic_cast<Element*>(node->element.get()) : nullptr;
}

Element::Element(DOMElement* dom) : dom_(dom) {
    if (!dom) return;
    dom->element = rt::Ref<NodeElement>(this);
    dom->isOrphan = false;
    DOMElement* parent = dom->parentNode();
    if (!parent) return;
    if (parent->type == ElementType::elmSvg)
        ownerSVG_ = parent;
    else if (auto* above = elementOf(parent))
        ownerSVG_ = above->get_ownerSVG();
}

const rt::Xml* Element::xml() const {
    auto node = dom_.lock();
    return node ? node->xml.get() : nullptr;
}

std::optional<LengthSource::Size> Element::ownerViewBox() const {
    auto* owner = elementOf(get_ownerSVG());
    return owner ? owner->viewBoxSize() : std::nullopt;
}

}  // namespace kestrin::svg::element
