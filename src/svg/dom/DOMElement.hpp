#pragma once
// format.svg.DOMElement: the script-facing node over one XML element of a document. It reads and
// writes the element's attributes, keeps its DOM children, its listeners and handler functions,
// and announces attribute changes ("change") and appended children ("added") on its own
// dispatcher, where the document listens.
#include <optional>

#include "kit/events/EventDispatcher.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/text/Xml.hpp"
#include "svg/dom/ElementType.hpp"
#include "svg/dom/NodeElement.hpp"

namespace kestrin::svg {

class SVGEvent;

// A document's handlers of its nodes' "change" and "added", one pair for all its nodes.
struct NodeListeners : rt::Object {
    rt::Ref<rt::Function> onChange;
    rt::Ref<rt::Function> onAdded;
};

class DOMElement : public rt::Object {
    RT_CLASS(DOMElement)
public:
    // The handler names served as properties, in the order scripts list them.
    static constexpr const char* kHandlerNames[] = {
        "onclick",   "onmouseup",  "onmousedown", "onmousemove", "onmousewheel", "onfocus",
        "onfocusin", "onfocusout", "onkeydown",   "onkeyup",     "onload",       "onresize",
    };

    DOMElement(DOMElement* parent, rt::Ref<rt::Xml> xml, bool isOrphan = false);
    ~DOMElement() override;

    rt::String id;
    std::optional<ElementType> type;
    rt::Ref<rt::Xml> xml;
    rt::Ref<NodeElement> element;
    rt::Ref<rt::Array> referrers;  // use copies of this node; null until one is made
    rt::Ref<rt::Array> children = rt::make<rt::Array>();
    bool isOrphan;
    int _level = 0;

    DOMElement* parentNode() const { return parentDOM_.lock().get(); }
    void setParentNode(DOMElement* parent) { parentDOM_ = parent; }
    rt::String nodeName() const;
    size_t childCount() const { return children->length(); }
    DOMElement* childAt(size_t i) const { return children->get(int64_t(i)).as<DOMElement>(); }

    bool hasAttribute(const rt::String& name) const;
    rt::String getAttribute(const rt::String& name) const;
    void setAttribute(const rt::String& name, const rt::Dynamic& value);
    void removeAttribute(const rt::String& name);
    void appendChild(const rt::Dynamic& child);

    // The node's own dispatcher, its listener lists (type -> Array of functions) and its handler
    // functions (handler name -> function) are made on first use: most nodes of a large document
    // never need them. A dispatcher made late gets the document's handlers first.
    nme::EventDispatcher& eventDispatcher();
    void setEventDispatcher(const rt::Ref<nme::EventDispatcher>& dispatcher) { event_ = dispatcher; }
    const rt::Ref<rt::StringMap>& events();
    const rt::Ref<rt::StringMap>& staticEvents();
    void setEvents(const rt::Ref<rt::StringMap>& map) { events_ = map; }
    void setStaticEvents(const rt::Ref<rt::StringMap>& map) { staticEvents_ = map; }
    // Null while none were made.
    rt::StringMap* eventsIfMade() const { return events_.get(); }
    rt::StringMap* staticEventsIfMade() const { return staticEvents_.get(); }
    // Drops the handler function stored under `name`, if any.
    void dropStaticEvent(const rt::String& name) {
        if (staticEvents_) staticEvents_->remove(name);
    }
    // This node shares the listener and handler maps of `other`, as use copies do.
    void shareEventsOf(DOMElement& other);

    // The document's handlers hear this node's announcements, once each however often they
    // are set: on the dispatcher when there is one, else called straight.
    void listenWith(const rt::Ref<NodeListeners>& listeners);

    void addEventListener(const rt::String& type, const rt::Dynamic& listener);
    void removeEventListener(const rt::String& type, const rt::Dynamic& listener);
    rt::Dynamic getEvent(const rt::String& name) const;
    rt::Dynamic setStaticEvent(const rt::String& name, const rt::Dynamic& handler);

    rt::Dynamic getBBox() const { return element ? element->getBBox() : rt::Dynamic(); }

    void dispatchAttributeChangeEvent(const rt::String& name);
    void dispatchPropertyChange(const rt::String& name);
    rt::String toString() const override;

    // A detached copy of this node and its DOM subtree over a copy of its XML, sharing the
    // listener and handler maps as use copies do.
    rt::Ref<DOMElement> deepCopy();

private:
    rt::Xml& requireXml() const;
    rt::Ref<DOMElement> copyOnto(rt::Ref<rt::Xml> copied);
    void registerListeners();
    void announce(const rt::Ref<SVGEvent>& event, rt::Ref<rt::Function> NodeListeners::*handler);

    rt::Ref<nme::EventDispatcher> event_;
    rt::Ref<rt::StringMap> events_;
    rt::Ref<rt::StringMap> staticEvents_;
    rt::Ref<NodeListeners> listeners_;
    rt::WeakRef<DOMElement> parentDOM_;
};

// A copy of an XML node and everything below it.
rt::Ref<rt::Xml> copyXml(const rt::Xml& node);

}  // namespace kestrin::svg
