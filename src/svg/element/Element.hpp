#pragma once
// format.svg.element.Element: the element object beside a DOM node. It links back to the node
// and to the nearest enclosing svg node, and carries the loader's loaded and dirty marks.
#include <optional>

#include "runtime/core/Class.hpp"
#include "svg/AttributeReader.hpp"
#include "svg/dom/DOMElement.hpp"

namespace kestrin::svg::element {

class Element : public NodeElement, public LengthSource {
    RT_CLASS(Element)
public:
    // Makes this object the node's element and attaches the node; a null node links nothing.
    explicit Element(DOMElement* dom);

    bool isLoaded = false;
    bool isDirty = false;

    // Links back are weak: the node owns its element object.
    DOMElement* get_dom() const { return dom_.lock().get(); }
    DOMElement* get_ownerSVG() const { return ownerSVG_.lock().get(); }
    void setDom(DOMElement* dom) { dom_ = dom; }
    void setOwnerSVG(DOMElement* owner) { ownerSVG_ = owner; }

    // The attribute `name` of the node changed; nothing to re-read here.
    virtual void setAttribute(const rt::String& name) { (void)name; }

    // The viewBox size that lengths inside this element measure against; only svg elements
    // have one.
    virtual std::optional<Size> viewBoxSize() const { return std::nullopt; }

    const rt::Xml* xml() const override;
    std::optional<Size> ownerViewBox() const override;

private:
    rt::WeakRef<DOMElement> dom_;
    rt::WeakRef<DOMElement> ownerSVG_;
};

// The element object of a node, when it is one of the element model's.
Element* elementOf(const DOMElement* node);

// Makes `object` the node's element object; the nearest enclosing svg node, or null.
DOMElement* attachToNode(NodeElement& object, DOMElement& dom);
// The viewBox size of the svg node `owner`, none without one.
std::optional<LengthSource::Size> viewBoxOf(const DOMElement* owner);

}  // namespace kestrin::svg::element
