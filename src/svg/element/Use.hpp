#pragma once
// format.svg.element.Use: a use element; it shows a copy of the element it refers to through a
// group that the loader resolves.
#include "svg/dom/DOMDocument.hpp"
#include "svg/element/BoxElement.hpp"
#include "svg/element/Group.hpp"

namespace kestrin::svg::element {

class Use : public BoxElement {
    RT_CLASS(Use)
public:
    Use(ElementDocument& svg, DOMElement* dom);

    rt::String href;  // the referenced id, null without a usable reference
    rt::Ref<Group> container;  // the copy's group; null until resolved

    // The copy's node has no parent to own it: the use keeps it alive with its group.
    void setContainer(rt::Ref<Group> group);

    void load() override;
    void setAttribute(const rt::String& name) override;

    // Whether copying `target` would copy this use element itself: the target is the use, lies
    // above it, or holds a use whose reference leads back into the chain. Such a reference is
    // left unresolved, so a copy can never contain itself.
    bool isCircular(const DOMElement& target, const DOMDocument& document) const;

private:
    rt::Ref<DOMElement> containerNode_;
};

}  // namespace kestrin::svg::element
