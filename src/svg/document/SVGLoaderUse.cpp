// Use elements: reading the reference and resolving it into a copy of the referenced element.
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "svg/Href.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Use.hpp"

namespace kestrin::svg {

using namespace element;

namespace {

size_t elementCount(const rt::Xml& top) {
    size_t count = 0;
    std::vector<const rt::Xml*> pending{&top};
    while (!pending.empty()) {
        const rt::Xml* node = pending.back();
        pending.pop_back();
        if (node->kind() != rt::Xml::Element) continue;
        ++count;
        for (const auto& child : node->children()) pending.push_back(child.get());
    }
    return count;
}

}  // namespace

rt::Ref<Use> SVGData::loadUse(DOMElement& dom) {
    rt::Ref<Element> previousElement(elementOf(&dom));
    rt::Ref<Use> previous;
    if (previousElement) {
        previous = rt::cast<Use>(previousElement);
        if (!previous) rt::throwError("Invalid Cast");
    }
    // An unresolved use is loaded again in place; a resolved one is replaced.
    bool reloadInPlace = previous && !previous->container;
    rt::Ref<Use> use = reloadInPlace ? previous : rt::make<Use>(*this, &dom);
    use->load();
    rt::String h = hrefOf(*dom.xml);
    if (h.isNull()) return use;
    std::string text = trimmed(h).str();
    if (!text.starts_with("#")) return use;
    use->href = rt::String(text.substr(1));
    if (!previous) mUsesNeedToLoad.push_back(use);
    else if (!reloadInPlace) loadUseByHref(*use, previous.get());
    return use;
}

void SVGData::loadUseByHref(Use& use, Use* previous) {
    rt::Ref<Use> keepUse(&use);
    rt::Ref<Use> keepPrevious(previous);
    DOMElement* useNode = use.get_dom();
    if (!useNode || use.href.isNull() || !mDocument) return;
    rt::Ref<DOMElement> target = mDocument->getElementById(use.href);
    if (!target || !target->xml) return;
    // A copy that would hold this use again is left out: the use stays unresolved.
    if (use.isCircular(*target, *mDocument)) return;

    if (!previous) {
        size_t count = elementCount(*target->xml);
        if (copiedElements_ + count > kMaxCopiedElements) {
            RT_TRACE(rt::Dynamic(rt::String("Use copies exceed " + std::to_string(kMaxCopiedElements) + " elements: #" +
                                            use.href.str() + " left out")));
            return;
        }
        copiedElements_ += count;
    }

    rt::Ref<rt::Xml> copy;
    DOMElement* previousNode = previous && previous->container ? previous->container->get_dom() : nullptr;
    if (previous && previous->href == use.href.view() && previousNode) {
        copy = previousNode->xml;
    } else {
        if (previous) rt::throwError("not supported yet");
        copy = rt::Xml::parse(rt::String("<g>" + target->xml->toString().str() + "</g>"))->firstElement();
    }
    if (auto copied = copy->firstElement()) {
        // A symbol shows as a viewport: its viewBox fitted to the use's width and height.
        std::string_view copiedName = copied->get_nodeName().view();
        if (copiedName == "symbol" || copiedName == "svg:symbol") copied->set_nodeName("svg");
        for (const auto& [name, value] : useNode->xml->attributeList()) {
            std::string_view n = name.view();
            if (n == "id" || n == "xlink:href" || n == "href" || n == "REFID" || n == "x" || n == "y" ||
                n == "transform")
                continue;
            // The copy's own attributes win over what the use passes down (the use's opacity
            // reaches it through the copy's group); a use's size sets a viewport's.
            // Its mask and filter apply once, to the use as a whole. What its style attribute
            // and classes give reaches the copy as inherited styles, below the copy's own.
            if (n == "opacity" || n == "mask" || n == "filter" || n == "style" || n == "class") continue;
            if (copied->exists(name) && n != "width" && n != "height") continue;
            copied->set(name, value);
        }
    }
    rt::Ref<DOMElement> node = previousNode ? rt::Ref<DOMElement>(previousNode) : rt::make<DOMElement>(nullptr, copy);
    mAttrReader->styleSheet().standFor(copy, nullptr);
    auto container = rt::make<Group>(*this, node.get(), use.get_ownerSVG());
    container->matrixTransform = use.matrixTransform;
    container->styles = use.styles;
    container->load();
    loadChildElements(*container, previous ? previous->container.get() : nullptr, target.get(), true);
    use.setContainer(container);
}

}  // namespace kestrin::svg
