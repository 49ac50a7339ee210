/*
 * Connects a drawable element's on* attributes to scripts and dispatches its events. setEvent
 * stores, under the attribute's full name, a function that sets "evt" in the document's Lua engine
 * and runs the attribute's current text through executeEvent. execEvent sets "this", then runs the
 * node's script-set handler for that name if there is one, or else the attribute handler, and then
 * a copy of the node's listener list for the bare type. The document is held by a raw pointer next
 * to a weak link to its script object, so once that object is gone getSVG returns null and
 * handlers do nothing.
 */
#include "svg/element/DisplayEventElement.hpp"

#include "lua/LuaJIT.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/core/Trace.hpp"
#include "svg/element/ScriptSpriteLink.hpp"

namespace kestrin::svg::element {

namespace {

// Wraps one name and value into an anonymous object, the form setVars gets here for "evt" and
// "this".
rt::Dynamic oneField(const char* name, const rt::Dynamic& value) {
    return rt::Dynamic(rt::make<rt::Anon>(std::initializer_list<std::pair<rt::String, rt::Dynamic>>{{name, value}}));
}

// Only an element-kind XML node that carries the attribute counts; a null node, missing XML or a
// non-element node all give false.
bool hasXmlAttribute(const DOMElement* node, const rt::String& name) {
    return node && node->xml && node->xml->kind() == rt::Xml::Element && node->xml->exists(name);
}

// A non-function entry throws instead of being skipped; execEvent catches this, so the handlers
// and listeners after it in that firing do not run.
void callHandler(const rt::Dynamic& fn, const SVGScriptEventRef& event) {
    auto* f = fn.as<rt::Function>();
    if (!f) rt::throwError("Handler is not a function");
    (*f)(rt::Dynamic(event));
}

}  // namespace

DisplayEventElement::DisplayEventElement(ElementDocument& svg, DOMElement* dom)
    : DisplayElement(dom), svg_(&svg), svgAlive_(&svg.documentObject()) {}

// The raw pointer is handed out only while the weak link to the document's object still locks.
ElementDocument* DisplayEventElement::getSVG() const { return svgAlive_.lock() ? svg_ : nullptr; }

void DisplayEventElement::load() {
    // Names missing from the XML remove any earlier handler in setEvent, so a reload drops
    // handlers whose attributes are gone.
    for (const char* name : kHandlerAttributes) setEvent(name);
}

void DisplayEventElement::setAttribute(const rt::String& name) {
    // Any name beginning with "on" is handled here, not only those in kHandlerAttributes, and it
    // never reaches DisplayElement::setAttribute.
    if (name.view().starts_with("on")) {
        setEvent(name);
        if (auto* node = get_dom()) node->dropStaticEvent(name);
        return;
    }
    DisplayElement::setAttribute(name);
}

void DisplayEventElement::setEvent(const rt::String& name) {
    // With the attribute removed from the XML, a later setAttribute of that name clears the stored
    // handler.
    if (!hasXmlAttribute(get_dom(), name)) {
        _attributeEvents->remove(name);
        return;
    }
    // A weak self keeps the stored function from holding the element alive; once the element is
    // gone the function returns null and runs nothing.
    rt::WeakRef<DisplayEventElement> self(this);
    auto handler = rt::makeFunction(1, [self, name](rt::Args args) {
        auto element = self.lock();
        if (!element) return rt::Dynamic();
        ElementDocument* svg = element->getSVG();
        if (!svg || !svg->getLua()) return rt::Dynamic();
        svg->getLua()->setVars(oneField("evt", rt::arg(args, 0)));
        auto* node = element->get_dom();
        // The text is read again on every call, so an attribute changed after setEvent runs its
        // new text; a removed attribute gives a null text, which runs nothing.
        rt::String code = hasXmlAttribute(node, name) ? node->xml->get(name) : rt::String();
        svg->executeEvent(name, code);
        return rt::Dynamic();
    });
    _attributeEvents->set(name, rt::Dynamic(handler));
}

rt::Dynamic DisplayEventElement::getEvent(const rt::String& name) { return _attributeEvents->get(name); }

// The parent's matrix comes first so the own transform composes onto it; with the document gone
// the matrix is still taken but the transform is not applied.
AttributeReader* DisplayEventElement::placeInParent(bool keepOwn) {
    takeParentMatrix(keepOwn);
    ElementDocument* svg = getSVG();
    if (!svg) return nullptr;
    applyOwnTransform(svg->getAttrReader());
    return &svg->getAttrReader();
}

bool DisplayEventElement::hasEvent(const rt::String& type) const {
    // `type` is the bare name, such as "click"; handlers are keyed as "onclick", while listener
    // lists use the bare type.
    rt::String key("on" + type.str());
    if (_attributeEvents->exists(key)) return true;
    auto* node = get_dom();
    if (!node) return false;
    // A script-set handler counts only when its value is non-null; a map that was never made
    // counts as no handlers.
    if (auto* statics = node->staticEventsIfMade(); statics && !statics->get(key).isNull()) return true;
    auto* events = node->eventsIfMade();
    auto* list = events ? events->get(type).as<rt::Array>() : nullptr;
    return list && list->length() > 0;
}

bool DisplayEventElement::isFocusable() const {
    return hasEvent("focus") || hasEvent("focusin") || hasEvent("focusout");
}

bool DisplayEventElement::isVisible() const {
    // Only an element last drawn through a ScriptSpriteLink whose sprite is visible counts; one
    // never drawn, or drawn by another target, does not.
    auto* link = dynamic_cast<const ScriptSpriteLink*>(iteratedWith.get());
    return link && link->spriteVisible();
}

void DisplayEventElement::execEvent(const rt::String& type, const SVGScriptEventRef& event) {
    // The type is set before the document check, so the event carries it even when no handler
    // runs.
    if (event) event->set("type", rt::Dynamic(type));
    ElementDocument* svg = getSVG();
    if (!svg || !svg->getLua()) return;
    rt::Ref<DOMElement> node(get_dom());
    // "this" is set before the node check; with the node gone it is set to null and nothing else
    // runs.
    svg->getLua()->setVars(oneField("this", rt::Dynamic(node)));
    if (!node) return;
    static const rt::PosInfos where{__FILE__, __LINE__, "DisplayEventElement", "execEvent"};
    try {
        rt::String key("on" + type.str());
        // A script-set entry for the key takes precedence even when it is null, so a script that
        // set onclick to null silences the attribute's onclick until setAttribute drops that
        // entry.
        if (auto* statics = node->staticEventsIfMade(); statics && statics->exists(key)) {
            rt::Dynamic fn = statics->get(key);
            if (!fn.isNull()) callHandler(fn, event);
        } else if (_attributeEvents->exists(key)) {
            rt::Dynamic fn = _attributeEvents->get(key);
            if (!fn.isNull()) callHandler(fn, event);
        }
        // A listener may change the list while it runs; the firing goes over the list as it was.
        if (auto* list = node->eventsIfMade() ? node->eventsIfMade()->get(type).as<rt::Array>() : nullptr) {
            auto listeners = list->copy();
            for (const auto& fn : listeners->items()) callHandler(fn, event);
        }
    } catch (const rt::Thrown& e) {
        // A thrown script value is traced as it is and any other exception by its message; neither
        // leaves execEvent.
        rt::trace(e.value(), &where);
    } catch (const std::exception& e) {
        rt::trace(rt::Dynamic(rt::String(e.what())), &where);
    }
}

}  // namespace kestrin::svg::element
