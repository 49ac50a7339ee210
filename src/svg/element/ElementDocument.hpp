#pragma once
// What an element object needs of the document it belongs to: the shared readers, the Lua
// engine and the runner of handler texts. The document (SVGData) is the one implementation.
#include "svg/AttributeReader.hpp"
#include "svg/dom/NodeElement.hpp"

namespace kestrin {
class LuaJIT;
}

namespace kestrin::svg::element {

class ElementDocument : public NodeDocument, public ReaderDocument {
public:
    // The document as scripts see it.
    virtual rt::Object& documentObject() = 0;
    virtual AttributeReader& getAttrReader() = 0;
    // Null while the document has no engine: then no handler runs.
    virtual LuaJIT* getLua() const = 0;
    // Runs the text of an on* attribute; a null text runs nothing, errors are traced.
    virtual void executeEvent(const rt::String& name, const rt::String& code) = 0;
    virtual bool convertCubics() const = 0;

protected:
    ~ElementDocument() = default;
};

}  // namespace kestrin::svg::element
