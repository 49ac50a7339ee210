#pragma once
// format.svg.element.DisplayEventElement: a drawable element that reacts to input. It keeps one
// handler per on* attribute of its XML and runs an event through the node's script-set
// handler or its attribute handler, then the node's listeners, in the document's Lua engine.
#include "runtime/core/Containers.hpp"
#include "svg/element/DisplayElement.hpp"
#include "svg/element/ElementDocument.hpp"
#include "svg/element/SVGScriptEvent.hpp"

namespace kestrin::svg::element {

class DisplayEventElement : public DisplayElement {
    RT_CLASS(DisplayEventElement)
public:
    // The handler attributes every drawable element reads, in reading order.
    static constexpr const char* kHandlerAttributes[] = {
        "onclick", "onmousedown", "onmouseup",  "onmousemove", "onmousewheel",
        "onfocus", "onfocusin",   "onfocusout", "onkeydown",   "onkeyup",
    };

    DisplayEventElement(ElementDocument& svg, DOMElement* dom);

    rt::Ref<rt::StringMap> _attributeEvents = rt::make<rt::StringMap>();

    // Reads the handler attributes; subclasses call it first in their own load.
    virtual void load();
    // An on* name is read again and drops the script-set handler of that name.
    void setAttribute(const rt::String& name) override;

    void setEvent(const rt::String& name);
    rt::Dynamic getEvent(const rt::String& name) override;
    bool hasEvent(const rt::String& type) const;
    bool isFocusable() const;
    bool isVisible() const;
    // Errors of handlers and listeners are traced; they never leave this call.
    void execEvent(const rt::String& type, const SVGScriptEventRef& event);

    // The first steps of a load: the parent's matrix (without a display parent an identity
    // matrix, or the element's own one when `keepOwn`), then the "transform" attribute. The
    // document's reader, null once the document is gone.
    AttributeReader* placeInParent(bool keepOwn = false);

    // Null once the document is gone.
    ElementDocument* getSVG() const;
    NodeDocument* eventDocument() override { return getSVG(); }

private:
    ElementDocument* svg_;
    rt::WeakRef<rt::Object> svgAlive_;
};

}  // namespace kestrin::svg::element
