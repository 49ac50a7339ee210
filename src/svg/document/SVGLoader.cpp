// Element dispatch, child matching and the loading of svg and g elements.
#include <unordered_map>

#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "svg/Href.hpp"
#include "svg/NestingLevel.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/ClipPath.hpp"
#include "svg/element/FilterElement.hpp"
#include "svg/element/ForeignObject.hpp"
#include "svg/element/Group.hpp"
#include "svg/element/Marker.hpp"
#include "svg/element/Mask.hpp"
#include "svg/element/ScriptSpriteLink.hpp"
#include "svg/element/Shapes.hpp"
#include "svg/element/SvgGroup.hpp"
#include "svg/element/Text.hpp"
#include "svg/gfx/DrawEnums.hpp"

namespace kestrin::svg {

using namespace element;

namespace {

std::string_view localName(const rt::String& name) {
    std::string_view n = name.view();
    return n.starts_with("svg:") ? n.substr(4) : n;
}

template <class T>
T* castOld(Element* old) {
    if (!old) return nullptr;
    auto* same = dynamic_cast<T*>(old);
    if (!same) rt::throwError("Invalid Cast");
    return same;
}

template <class T>
rt::Ref<T> makeAndLoad(SVGData& svg, DOMElement& dom) {
    auto e = rt::make<T>(svg, &dom);
    const size_t missed = svg.getAttrReader().missingPaints();
    e->load();
    if (svg.getAttrReader().missingPaints() != missed) svg.readPaintsAgain(dom);
    return e;
}

bool endsWithPercent(const rt::Dynamic& length) {
    auto* record = length.as<rt::Anon>();
    auto* base = record ? record->get("baseVal").as<rt::Anon>() : nullptr;
    if (!base) return false;
    return trimmed(rt::toString(base->get("valueAsString"))).view().ends_with("%");
}

// Where each XML node stands among a node's children, taken once, so that finding the node
// that already stands for an XML child costs the same for the last of many siblings as for the
// first.
class ChildIndex {
public:
    explicit ChildIndex(const DOMElement* dom) : dom_(dom) {
        if (!dom) return;
        for (size_t k = 0; k < dom->childCount(); ++k)
            if (auto* c = dom->childAt(k); c && c->xml) at_.emplace(c->xml.get(), k);
    }

    // The node among the children that already stands for `x`: at index i, else anywhere.
    DOMElement* find(const rt::Xml& x, size_t i) const {
        if (!dom_) return nullptr;
        if (i < dom_->childCount())
            if (auto* c = dom_->childAt(i); c && c->xml.get() == &x) return c;
        auto it = at_.find(&x);
        if (it == at_.end()) return nullptr;
        // Loading may have moved children since the index was taken; then look them all over.
        if (it->second < dom_->childCount())
            if (auto* c = dom_->childAt(it->second); c && c->xml.get() == &x) return c;
        for (size_t k = 0; k < dom_->childCount(); ++k)
            if (auto* c = dom_->childAt(k); c && c->xml.get() == &x) return c;
        return nullptr;
    }

private:
    const DOMElement* dom_;
    std::unordered_map<const rt::Xml*, size_t> at_;
};

// The node of the use target that copied content at index i stands for: the child at that index
// when it carries the same REFID, else the child that does; null when there is none.
DOMElement* referredChild(const DOMElement* referred, const rt::String& refid, size_t i) {
    if (!referred) return nullptr;
    auto sameId = [&](const DOMElement* c) {
        return c && c->xml && c->xml->kind() == rt::Xml::Element && c->xml->get("REFID") == refid.view();
    };
    if (refid.isNull()) return i < referred->childCount() ? referred->childAt(i) : nullptr;
    if (i < referred->childCount() && sameId(referred->childAt(i))) return referred->childAt(i);
    for (size_t k = 0; k < referred->childCount(); ++k)
        if (sameId(referred->childAt(k))) return referred->childAt(k);
    return nullptr;
}

// A filter image of a file or of inline data, not of an element of the document.
bool showsImageFile(const rt::Xml& node) {
    const rt::String href = hrefOf(node);
    if (href.isNull()) return false;
    const std::string_view h = trimmed(href).view();
    return !h.empty() && !h.starts_with('#');
}

// A container drawn only where other elements refer to it (clip paths, masks, filters, markers):
// its children load as a group's do.
template <class T>
void loadReferenced(SVGData& svg, DOMElement& dom, Element* oldElement, DOMElement* referred) {
    auto* old = castOld<T>(oldElement);
    auto made = rt::make<T>(svg, &dom);
    svg.loadGroup(*made, old, referred, false);
}

// The tags whose element is made and loaded from the node alone.
using SimpleLoader = void (*)(SVGData&, DOMElement&);
const std::unordered_map<std::string_view, SimpleLoader>& simpleLoaders() {
    static const std::unordered_map<std::string_view, SimpleLoader> table = {
        {"path", [](SVGData& s, DOMElement& d) { s.loadPath(d); }},
        {"line", [](SVGData& s, DOMElement& d) { s.loadLine(d); }},
        {"polyline", [](SVGData& s, DOMElement& d) { s.loadPolyline(d); }},
        {"rect", [](SVGData& s, DOMElement& d) { s.loadRect(d); }},
        {"polygon", [](SVGData& s, DOMElement& d) { s.loadPolygon(d); }},
        {"ellipse", [](SVGData& s, DOMElement& d) { s.loadEllipse(d); }},
        {"circle", [](SVGData& s, DOMElement& d) { s.loadCircle(d); }},
        {"text", [](SVGData& s, DOMElement& d) { s.loadText(d); }},
        {"foreignObject", [](SVGData& s, DOMElement& d) { s.loadForeignObject(d); }},
        {"linearGradient", [](SVGData& s, DOMElement& d) { s.loadGradient(d, gfx::gradientType::LINEAR, true); }},
        {"radialGradient", [](SVGData& s, DOMElement& d) { s.loadGradient(d, gfx::gradientType::RADIAL, true); }},
        {"pattern", [](SVGData& s, DOMElement& d) { s.loadPattern(d, true); }},
        {"image", [](SVGData& s, DOMElement& d) { s.loadImage(d); }},
        {"use", [](SVGData& s, DOMElement& d) { s.loadUse(d); }},
        {"desc", [](SVGData& s, DOMElement& d) { s.loadDesc(d); }},
    };
    return table;
}

}  // namespace

void SVGData::loadElement(DOMElement& dom, Element* oldElement, DOMElement* referred) {
    rt::Ref<Element> keepOld(oldElement);  // the new element takes the node's only reference to it
    rt::Ref<DOMElement> keepNode(&dom);
    if (!dom.xml) rt::throwError("Bad node type, expected Element but found null");
    std::string_view name = localName(dom.xml->get_nodeName());

    if (name == "defs") {
        loadDefs(dom);
    } else if (name == "script") {
        if (!oldElement) loadScript(dom);
        else rt::make<Element>(&dom);
    } else if (name == "symbol") {
        saveSymbol(dom);
    } else if (name == "svg") {
        auto* old = castOld<SvgGroup>(oldElement);
        auto svg = rt::make<SvgGroup>(*this, &dom);
        loadSvgGroup(*svg, old, referred);
    } else if (name == "g" || name == "a" || name == "switch") {
        auto* old = castOld<Group>(oldElement);
        auto group = rt::make<Group>(*this, &dom, nullptr);
        loadGroup(*group, old, referred, false);
    } else if (name == "clipPath") {
        loadReferenced<ClipPath>(*this, dom, oldElement, referred);
    } else if (name == "mask") {
        loadReferenced<Mask>(*this, dom, oldElement, referred);
    } else if (name == "filter") {
        loadReferenced<FilterElement>(*this, dom, oldElement, referred);
    } else if (name == "marker") {
        loadReferenced<Marker>(*this, dom, oldElement, referred);
    } else if (name == "feImage" && showsImageFile(*dom.xml)) {
        loadImage(dom);  // loaded as an image element is, for the filter to draw
    } else if (auto load = simpleLoaders().find(name); load != simpleLoaders().end()) {
        load->second(*this, dom);
    } else {
        rt::make<Element>(&dom);
    }

    Element* made = elementOf(&dom);
    if (made) made->isLoaded = true;
    dom.listenWith(listeners_);
    if (!oldElement || !made) return;
    made->isDirty = oldElement->isDirty;
    if (auto* oldDisplay = dynamic_cast<DisplayElement*>(oldElement)) {
        auto* display = dynamic_cast<DisplayElement*>(made);
        if (!display) rt::throwError("Invalid Cast");
        display->iteratedWith = oldDisplay->iteratedWith;
        if (auto* sprite = dynamic_cast<ScriptSpriteLink*>(display->iteratedWith.get())) sprite->clearSpriteGraphics();
    }
}

void SVGData::loadChildElements(Element& element, Element* oldElement, DOMElement* referred, bool useContent) {
    rt::Ref<DOMElement> dom(element.get_dom());
    if (!dom || !dom->xml) return;
    // Loading recurses once per level, also through use copies and reloads of deep nodes; a
    // deeper tree is refused before the stack runs out.
    if (dom->_level >= kMaxNesting || loadNesting_ >= kMaxNesting) rt::throwError("SVG elements nested too deeply");
    const NestingLevel nested(loadNesting_);
    // Loading may change the XML (entity values, scripts); walk the children as they were.
    std::vector<rt::Ref<rt::Xml>> xmlChildren;
    for (const auto& c : dom->xml->children())
        if (c->kind() == rt::Xml::Element) xmlChildren.push_back(c);
    ChildIndex existing(dom.get());
    ChildIndex oldExisting(oldElement ? oldElement->get_dom() : nullptr);
    for (size_t i = 0; i < xmlChildren.size(); ++i) {
        rt::Xml& x = *xmlChildren[i];
        rt::String refid = x.get("REFID");
        rt::Ref<DOMElement> child;
        rt::Ref<Element> oldChild;
        DOMElement* copied = useContent ? referred : referredChild(referred, refid, i);
        if (!oldElement || refid.isNull()) {
            child = existing.find(x, i);
            if (!child) child = rt::make<DOMElement>(dom.get(), xmlChildren[i]);
            if (refid.isNull() || !copied) {
                // A REFID that links to no copied node (one the source text carried) is replaced
                // by a fresh one, so it can never be taken for another element's identity.
                x.set("REFID", nextREFID());
            } else {
                if (!copied->referrers) copied->referrers = rt::make<rt::Array>();
                copied->referrers->push(rt::Dynamic(child));
                child->shareEventsOf(*copied);
            }
        } else {
            DOMElement* candidate = oldExisting.find(x, i);
            oldChild = elementOf(candidate);
            if (!oldChild || !oldChild->get_dom()) {
                rt::trace(rt::Dynamic(xmlChildren[i]));
                rt::throwError("not supported yet");
            }
            child = oldChild->get_dom();
        }
        if (copied && copied->xml) mAttrReader->styleSheet().standFor(xmlChildren[i], copied->xml);
        loadElement(*child, oldChild.get(), copied);
    }
}

SvgGroup& SVGData::loadSvgGroup(SvgGroup& svg, SvgGroup* oldElement, DOMElement* referred) {
    rt::Ref<SvgGroup> keep(&svg);
    svg.load();
    loadChildElements(svg, oldElement, referred, false);
    rt::Dynamic node(rt::Ref<DOMElement>(svg.get_dom()));
    if (!oldElement && !referred && svg.hasEvent("load")) {
        if (loadDepth_ >= kMaxLoadDepth) {
            rt::trace(rt::Dynamic(rt::String("SVG load handlers nested too deeply: the innermost is not run")));
        } else {
            const NestingLevel nested(loadDepth_);
            svg.execEvent("load", loadEvent(node));
        }
    }
    if (isResizingOwner && oldElement && (endsWithPercent(svg.getDOMWidth()) || endsWithPercent(svg.getDOMHeight())) &&
        svg.hasEvent("resize"))
        svg.execEvent("resize", resizeEvent(rt::Dynamic(mWindow), node));
    return svg;
}

Group& SVGData::loadGroup(Group& group, Group* oldElement, DOMElement* referred, bool useContent) {
    rt::Ref<Group> keep(&group);
    group.load();
    loadChildElements(group, oldElement, referred, useContent);
    return group;
}

rt::Ref<ForeignObject> SVGData::loadForeignObject(DOMElement& dom) { return makeAndLoad<ForeignObject>(*this, dom); }
rt::Ref<Rect> SVGData::loadRect(DOMElement& dom) { return makeAndLoad<Rect>(*this, dom); }
rt::Ref<Circle> SVGData::loadCircle(DOMElement& dom) { return makeAndLoad<Circle>(*this, dom); }
rt::Ref<Ellipse> SVGData::loadEllipse(DOMElement& dom) { return makeAndLoad<Ellipse>(*this, dom); }
rt::Ref<Polygon> SVGData::loadPolygon(DOMElement& dom) { return makeAndLoad<Polygon>(*this, dom); }
rt::Ref<Polyline> SVGData::loadPolyline(DOMElement& dom) { return makeAndLoad<Polyline>(*this, dom); }
rt::Ref<Line> SVGData::loadLine(DOMElement& dom) { return makeAndLoad<Line>(*this, dom); }
rt::Ref<Path> SVGData::loadPath(DOMElement& dom) { return makeAndLoad<Path>(*this, dom); }
rt::Ref<Text> SVGData::loadText(DOMElement& dom) { return makeAndLoad<Text>(*this, dom); }

}  // namespace kestrin::svg
