#include "svg/element/Group.hpp"

#include "svg/element/LoadSteps.hpp"

namespace kestrin::svg::element {

Group::Group(ElementDocument& svg, DOMElement* dom, DOMElement* owner) : DisplayEventElement(svg, dom) {
    if (dom) dom->type = ElementType::elmGroup;
    if (owner) setOwnerSVG(owner);
}

void Group::load() {
    DisplayEventElement::load();
    // A use copy's group has no display parent: it keeps the use element's matrix and styles.
    AttributeReader* reader = placeInParent(true);
    readContainerId(get_dom());
    if (!reader || !xml()) return;
    styles = reader->getStyles(
        *xml(), parentStyles(styles), containerInherited(),
        {"display", "opacity", "clip-path", "mask", "filter", "overflow", "mix-blend-mode", "isolation"});
}

}  // namespace kestrin::svg::element
