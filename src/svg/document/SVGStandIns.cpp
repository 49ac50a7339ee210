// Stand-ins for the resource and change-tracking members that their own units define: enough
// for a document to load, run its inline scripts and follow attribute changes.
#include "kit/events/Event.hpp"
#include "runtime/core/Error.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Image.hpp"
#include "svg/element/PathBase.hpp"
#include "svg/element/Use.hpp"

namespace kestrin::svg {

using namespace element;

rt::Ref<Image> SVGData::loadImage(DOMElement& dom) {
    auto img = rt::make<Image>(*this, &dom);
    // The image is loaded before its href is read, so href and isString are set on an
    // already-loaded image.
    img->load();
    if (dom.xml->exists("xlink:href")) {
        rt::String h = trimmed(dom.xml->get("xlink:href"));
        if (h.empty()) rt::throwError(rt::String("xlink is empty: " + h.str()));
        // A data: URI only sets isString and is not stored in href; any other trimmed href is
        // stored as given.
        if (h.view().starts_with("data:")) img->isString = true;
        else img->href = h;
    }
    return img;
}

// Only empties the pending image list; nothing queued there is fetched.
void SVGData::loadImageByHref() { mImagesNeedToLoad->items().clear(); }

// Inline scripts only: each PCData child replaces the code before it, a CData child ends the scan,
// and any other child kind throws.
void SVGData::loadScript(DOMElement& dom) {
    rt::make<Element>(&dom);
    rt::String code;
    for (const auto& child : dom.xml->children()) {
        if (child->kind() == rt::Xml::PCData) {
            code = child->get_nodeValue();
        } else if (child->kind() == rt::Xml::CData) {
            code = child->get_nodeValue();
            break;
        } else {
            rt::throwError("Incorect script element");
        }
    }
    execScript(code);
}

// Makes the element and nothing else; the flag is not read.
void SVGData::loadPattern(DOMElement& dom, bool) { rt::make<Element>(&dom); }

// The added event carries the parent in svgCurrentTarget and the child in svgTarget, as
// DOMElement::appendChild builds it.
void SVGData::childAdded(SVGEvent& event) {
    auto* parent = event.svgCurrentTarget.as<DOMElement>();
    auto* child = event.svgTarget.as<DOMElement>();
    if (!parent || !child) return;
    if (parent->type != ElementType::elmSvg && parent->type != ElementType::elmGroup && parent->type != ElementType::elmText)
        rt::throwError("Only appendChild to text/group/svg element supported!");
    // A text node or XML-less child gets no element of its own; only a text parent is reloaded for
    // it, and under svg or group nothing happens.
    if (!child->xml || child->xml->kind() != rt::Xml::Element) {
        if (parent->type == ElementType::elmText) loadElement(*parent, nullptr, nullptr);
        return;
    }
    // A fresh REFID is set before loading, then the new element is marked dirty and queued for
    // reloadChangedDOMElements.
    child->xml->set("REFID", nextREFID());
    loadElement(*child, nullptr, nullptr);
    if (auto* e = elementOf(child)) {
        e->isDirty = true;
        mDOMChanged->push(rt::Dynamic(rt::Ref<DOMElement>(child)));
    }
}

// The change event carries the node in svgCurrentTarget and the attribute name in svgTarget; the
// element takes the attribute, then is marked unloaded unless a case below keeps it loaded.
void SVGData::attributChanged(SVGEvent& event) {
    rt::Ref<DOMElement> dom(event.svgCurrentTarget.as<DOMElement>());
    auto* e = elementOf(dom.get());
    if (!e) return;
    rt::String name = rt::toString(event.svgTarget);
    e->setAttribute(name);
    bool wasLoaded = e->isLoaded;
    e->isLoaded = false;
    if (auto* display = dynamic_cast<DisplayElement*>(e)) {
        (void)display;
        // Checked in this order: an image href change flags isHrefModified and stays unloaded; x
        // or y keeps a loaded element loaded unless it is a PathBase; an attribute starting with
        // "on" keeps it loaded.
        if (dom->type == ElementType::elmImage && name.view().find("href") != std::string_view::npos)
            static_cast<Image*>(e)->isHrefModified = true;
        else if (wasLoaded && (name == "x" || name == "y"))
            e->isLoaded = !dynamic_cast<PathBase*>(e);
        else if (wasLoaded && name.view().starts_with("on"))
            e->isLoaded = true;
    }
    // An element is queued once however many changes arrive before the next reload.
    if (!e->isDirty) {
        e->isDirty = true;
        mDOMChanged->push(rt::Dynamic(dom));
    }
    // Copies made for use elements take the value now in the XML; a null value is not passed on.
    // The loop runs over a snapshot, so calls that change the referrer list do not disturb it.
    if (!dom->referrers) return;
    rt::String v = dom->xml->get(name);
    auto copies = dom->referrers->copy();
    for (const auto& r : copies->items())
        if (auto* copy = r.as<DOMElement>(); copy && !v.isNull()) copy->setAttribute(name, rt::Dynamic(v));
}

// Queues the element once, like attributChanged; the property name is not used.
void SVGData::propertyChange(DOMElement& dom, const rt::String&) {
    auto* e = elementOf(&dom);
    if (!e || e->isDirty) return;
    e->isDirty = true;
    mDOMChanged->push(rt::Dynamic(rt::Ref<DOMElement>(&dom)));
}

// Drains the queue from the front, so anything queued while loading is handled in the same pass;
// then pending use elements and images are loaded and "complete" is dispatched.
void SVGData::reloadChangedDOMElements(const ReloadCallback& callback) {
    while (mDOMChanged->length() > 0) {
        rt::Ref<DOMElement> d(mDOMChanged->get(0).as<DOMElement>());
        mDOMChanged->items().erase(mDOMChanged->items().begin());
        rt::Ref<Element> e(elementOf(d.get()));
        if (!d || !e) continue;
        bool reloaded = false;
        if (!e->isLoaded) {
            loadElement(*d, e.get(), nullptr);
            reloaded = true;
        }
        // Looked up again because loadElement may have put a different element on the node.
        Element* c = elementOf(d.get());
        if (!c) continue;
        // Only display elements still dirty reach the callback; reloaded tells it whether
        // loadElement ran for them.
        if (callback && c->isDirty)
            if (auto* display = dynamic_cast<DisplayElement*>(c)) callback(*display, reloaded);
        c->isDirty = false;
    }
    while (!mUsesNeedToLoad.empty()) {
        rt::Ref<Use> use = mUsesNeedToLoad.front();
        mUsesNeedToLoad.erase(mUsesNeedToLoad.begin());
        loadUseByHref(*use, nullptr);
    }
    if (mImagesNeedToLoad->length() > 0) loadImageByHref();
    dispatchEvent(rt::make<nme::Event>("complete"));
}

}  // namespace kestrin::svg
