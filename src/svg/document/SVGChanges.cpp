// DOM change tracking: what scripts change through the object model reaches the element model
// at once where that is cheap; the changed nodes are queued for the next reload.
//
// The DOM itself repeats removals and appends on a node's use copies (removeAttribute on each
// copy, a deep copy of an appended child for each), so these listeners repeat only attribute
// values, which the DOM does not.
#include "runtime/core/Error.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/DisplayElement.hpp"
#include "svg/element/Image.hpp"
#include "svg/element/PathBase.hpp"

namespace kestrin::svg {

namespace {

bool isTextNode(const rt::Xml* xml) { return xml && (xml->kind() == rt::Xml::PCData || xml->kind() == rt::Xml::CData); }

void queue(SVGData& svg, DOMElement& dom, element::Element& e) {
    if (e.isDirty) return;
    e.isDirty = true;
    svg.mDOMChanged->push(rt::Dynamic(rt::Ref<DOMElement>(&dom)));
}

}  // namespace

void SVGData::childAdded(SVGEvent& event) {
    rt::Ref<DOMElement> receiver(event.svgCurrentTarget.as<DOMElement>());
    rt::Ref<DOMElement> added(event.svgTarget.as<DOMElement>());
    if (!receiver || !added) return;
    if (receiver->type != ElementType::elmSvg && receiver->type != ElementType::elmGroup &&
        receiver->type != ElementType::elmText)
        rt::throwError("Only appendChild to text/group/svg element supported!");
    if (isTextNode(added->xml.get())) {
        if (receiver->type != ElementType::elmText) return;
        // The text is read anew into the element's sprite, and drawn again at the next reload.
        rt::Ref<element::Element> old(element::elementOf(receiver.get()));
        loadElement(*receiver, old.get(), nullptr);
        if (auto* e = element::elementOf(receiver.get())) {
            e->isDirty = true;
            mDOMChanged->push(rt::Dynamic(receiver));
        }
        return;
    }
    if (added->xml) added->xml->set("REFID", nextREFID());
    loadElement(*added, nullptr, nullptr);
    if (auto* e = element::elementOf(added.get())) {
        e->isDirty = true;
        mDOMChanged->push(rt::Dynamic(added));
    }
}

void SVGData::attributChanged(SVGEvent& event) {
    rt::Ref<DOMElement> dom(event.svgCurrentTarget.as<DOMElement>());
    if (!dom) return;
    const rt::String name = rt::toString(event.svgTarget);
    if (auto* e = element::elementOf(dom.get())) {
        rt::Ref<element::Element> keep(e);
        e->setAttribute(name);
        const bool wasLoaded = e->isLoaded;
        e->isLoaded = false;
        if (dynamic_cast<element::DisplayElement*>(e)) {
            if (dom->type == ElementType::elmImage && name.view().find("href") != std::string_view::npos) {
                if (auto* img = dynamic_cast<element::Image*>(e)) img->isHrefModified = true;
            } else if (wasLoaded) {
                if (name.view() == "x" || name.view() == "y")
                    e->isLoaded = !dynamic_cast<element::PathBase*>(e);  // a moved shape is rebuilt
                else if (name.view().starts_with("on")) e->isLoaded = true;  // handlers are read when they run
            }
        }
        queue(*this, *dom, *e);
    }
    if (!dom->referrers || !dom->xml) return;
    const rt::String value = dom->xml->get(name);
    if (value.isNull()) return;  // a removal: the DOM took it to every copy already
    auto copies = dom->referrers->copy();
    for (const auto& r : copies->items())
        if (auto* copy = r.as<DOMElement>()) copy->setAttribute(name, rt::Dynamic(value));
}

void SVGData::propertyChange(DOMElement& dom, const rt::String&) {
    if (auto* e = element::elementOf(&dom)) queue(*this, dom, *e);
}

}  // namespace kestrin::svg
