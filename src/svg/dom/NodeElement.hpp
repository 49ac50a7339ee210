#pragma once
// What a DOM node asks of the element object beside it and of that element's document. The
// element model implements both; a node without an element object answers with null and 0.
#include "runtime/core/Dynamic.hpp"
#include "runtime/core/Function.hpp"

namespace kestrin::svg {

class DOMElement;

class NodeDocument {
public:
    // A handler or listener of the node changed: queue the node for the next reload.
    virtual void propertyChange(DOMElement& node, const rt::String& name) = 0;

protected:
    ~NodeDocument() = default;
};

class NodeElement : public rt::Object {
public:
    // Geometry for scripts; null for elements without display.
    virtual rt::Dynamic getDOMX() { return {}; }
    virtual rt::Dynamic getDOMY() { return {}; }
    virtual rt::Dynamic getDOMWidth() { return {}; }
    virtual rt::Dynamic getDOMHeight() { return {}; }
    virtual rt::Dynamic getBBox() { return {}; }
    virtual int getDOMOffsetWidth() { return 0; }
    virtual int getDOMOffsetHeight() { return 0; }

    // Event-capable elements answer with their document and their attribute handlers.
    virtual NodeDocument* eventDocument() { return nullptr; }
    virtual rt::Dynamic getEvent(const rt::String& name) {
        (void)name;
        return {};
    }
};

}  // namespace kestrin::svg
