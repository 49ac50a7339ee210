#include "svg/element/Use.hpp"

#include <unordered_set>

#include "svg/Href.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/element/LoadSteps.hpp"

namespace kestrin::svg::element {

namespace {

std::string_view localName(const rt::Xml& node) {
    std::string_view name = node.get_nodeName().view();
    return name.starts_with("svg:") ? name.substr(4) : name;
}

// The id a use element's reference names, null without a "#" reference.
rt::String referencedId(const rt::Xml& node) {
    rt::String h = hrefOf(node);
    if (h.isNull()) return h;
    std::string text = trimmed(h).str();
    if (!text.starts_with("#")) return rt::String();
    return rt::String(text.substr(1));
}

// Whether two use elements are one: the same XML, or a copy of it (copies keep the REFID).
bool sameUse(const rt::Xml& a, const rt::Xml& b) {
    if (&a == &b) return true;
    rt::String ra = a.get("REFID"), rb = b.get("REFID");
    return !ra.isNull() && !rb.isNull() && ra == rb.view();
}

}  // namespace

Use::Use(ElementDocument& svg, DOMElement* dom) : BoxElement(svg, dom) {
    if (dom) dom->type = ElementType::elmUse;
}

void Use::setContainer(rt::Ref<Group> group) {
    containerNode_ = group ? group->get_dom() : nullptr;
    container = std::move(group);
}

void Use::load() {
    DisplayEventElement::load();
    readId();
    AttributeReader* reader = placeInParent();
    if (!reader || !xml()) return;
    readLengths(*this, *reader, box());
    styles = reader->getStyles(*xml(), parentStyles(), containerInherited(),
                               {"display", "opacity", "clip-path", "mask", "filter", "mix-blend-mode", "isolation"});
}

void Use::setAttribute(const rt::String& name) {
    if (!reReadLength(*this, getSVG(), name, box())) DisplayEventElement::setAttribute(name);
}

// Walks what a copy of `target` would hold: the target, the children of the containers whose
// children load (svg, g, defs), and through every use met, the element it names. Each id is
// followed once, so the walk ends on any cycle; meeting this use (or the element it is a copy
// of) means the copy would hold itself.
bool Use::isCircular(const DOMElement& target, const DOMDocument& document) const {
    const rt::Xml* self = xml();
    if (!self || !target.xml) return false;
    std::unordered_set<std::string> followed;
    std::vector<const rt::Xml*> pending{target.xml.get()};
    while (!pending.empty()) {
        const rt::Xml* node = pending.back();
        pending.pop_back();
        if (node->kind() != rt::Xml::Element) continue;
        std::string_view name = localName(*node);
        if (name == "use") {
            if (sameUse(*node, *self)) return true;
            rt::String id = referencedId(*node);
            if (id.isNull() || !followed.insert(id.str()).second) continue;
            if (auto next = document.getElementById(id); next && next->xml) pending.push_back(next->xml.get());
        } else if (name == "svg" || name == "g" || name == "defs") {
            for (const auto& child : node->children()) pending.push_back(child.get());
        }
    }
    return false;
}

}  // namespace kestrin::svg::element
