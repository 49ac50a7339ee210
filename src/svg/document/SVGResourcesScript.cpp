// Document resources: script elements, inline or supplied by the owner.
#include "runtime/core/Error.hpp"
#include "runtime/core/StaticValue.hpp"
#include "runtime/text/StringTools.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Element.hpp"

namespace kestrin::svg {

// Makes the element for the script node, then runs the code it gathers; when no text is found,
// execScript gets a default-constructed string.
void SVGData::loadScript(DOMElement& dom) {
    rt::make<element::Element>(&dom);
    rt::String code;
    // With an xlink:href the code comes from whoever listens for the script loader event; without
    // one it is the element's own text children.
    if (dom.xml->exists("xlink:href")) {
        const rt::String h = rt::StringTools::trim(dom.xml->get("xlink:href"));
        if (h.empty()) rt::throwError(rt::String("xlink - unkown syntax : ") + h);
        // A referenced script needs a loader listener; with none, loading stops with an error
        // instead of running nothing.
        if (!hasEventListener(rt::staticValue(CUSTOM_SCRIPT_LOADER_EVENT)))
            rt::throwError("Script loader event missing");
        // The listener receives the trimmed href as the event's target and hands the code back in
        // svgCurrentTarget; if that is left null, code stays default-constructed.
        auto event = rt::make<SVGEvent>(rt::staticValue(CUSTOM_SCRIPT_LOADER_EVENT), rt::Dynamic(h), rt::Dynamic());
        dispatchEvent(event);
        if (!event->svgCurrentTarget.isNull()) code = rt::toString(event->svgCurrentTarget);
    } else {
        // Each PCData child replaces the code before it, so only the last counts; a CData child
        // ends the scan, and any other kind of child throws.
        for (const auto& child : dom.xml->children()) {
            if (child->kind() == rt::Xml::PCData) {
                code = child->get_nodeValue();
                continue;
            }
            if (child->kind() == rt::Xml::CData) {
                code = child->get_nodeValue();
                break;
            }
            rt::throwError("Incorect script element");
        }
    }
    execScript(code);
}

}  // namespace kestrin::svg
