/*
 * Implements the DOM node scripts see over the document's XML. Attribute reads and writes go to
 * the XML node, appends keep the DOM children list and the XML children in step, and a node that
 * is not an orphan announces each change as an SVGEvent ("change" with the attribute name, "added"
 * with the child) to its dispatcher or straight to the document's NodeListeners. Copies made for
 * use elements sit in referrers, and removals and appends are mirrored onto them. Event maps and
 * the dispatcher are made on first use, and deep copies and destruction walk the tree with work
 * lists.
 */
#include "svg/dom/DOMElement.hpp"

#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "svg/dom/SVGEvent.hpp"

namespace kestrin::svg {

namespace {

// Only A to Z are folded, so "onClick" keys as "onclick" and every other byte passes unchanged.
rt::String lowerAscii(const rt::String& text) {
    std::string s = text.str();
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return rt::String(s);
}

// Position of the first entry equal to fn under rt::equals, or -1.
long indexOfFunction(const rt::Array& list, const rt::Dynamic& fn) {
    for (size_t i = 0; i < list.length(); ++i)
        if (rt::equals(list.items()[i], fn)) return long(i);
    return -1;
}

}  // namespace

namespace {

// One node without its children: an element keeps its name and attributes, a document becomes a
// new empty one, and any other kind keeps its kind and value.
rt::Ref<rt::Xml> copyNode(const rt::Xml& node) {
    switch (node.kind()) {
        case rt::Xml::Element: {
            auto copy = rt::Xml::createElement(node.get_nodeName());
            for (const auto& [name, value] : node.attributeList()) copy->set(name, value);
            return copy;
        }
        case rt::Xml::Document:
            return rt::Xml::createDocument();
        default:
            return rt::make<rt::Xml>(node.kind(), node.get_nodeValue());
    }
}

}  // namespace

// A work list in place of recursion: a tree of any depth copies on any thread's stack.
rt::Ref<rt::Xml> copyXml(const rt::Xml& node) {
    rt::Ref<rt::Xml> top = copyNode(node);
    std::vector<std::pair<const rt::Xml*, rt::Xml*>> pending{{&node, top.get()}};
    // Each node's children are added in one in-order pass, so the copy keeps document order even
    // though the work list is taken from the back.
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (const auto& child : from->children()) {
            rt::Ref<rt::Xml> copy = copyNode(*child);
            to->addChild(copy);
            pending.emplace_back(child.get(), copy.get());
        }
    }
    return top;
}

// Only the DOM list is joined here; the XML node is not attached to the parent's XML.
DOMElement::DOMElement(DOMElement* parent, rt::Ref<rt::Xml> xml_, bool isOrphan_)
    : xml(std::move(xml_)), isOrphan(isOrphan_), parentDOM_(parent) {
    if (parent) {
        _level = parent->_level + 1;
        parent->children->push(rt::Dynamic(rt::Ref<DOMElement>(this)));
    }
}

// Releases the subtree without recursion, so a tree of any depth can die on any thread's stack:
// a child whose last owner is this list hands its own children to the list first.
DOMElement::~DOMElement() {
    std::vector<rt::Dynamic> pending;
    auto takeChildren = [&](DOMElement& node) {
        if (!node.children || node.children->refCount() != 1) return;  // a script still holds the list
        for (rt::Dynamic& c : node.children->items()) pending.push_back(std::move(c));
        node.children->items().clear();
    };
    takeChildren(*this);
    while (!pending.empty()) {
        rt::Dynamic child = std::move(pending.back());
        pending.pop_back();
        auto* node = child.as<DOMElement>();
        // Only a child whose last reference is the list entry is emptied; it is destroyed at the
        // end of the step with an empty list, so each destructor does a bounded amount of work.
        if (node && node->refCount() == 1) takeChildren(*node);
    }
}

// Every name and attribute method goes through here, so a node without XML throws instead of
// reading null.
rt::Xml& DOMElement::requireXml() const {
    if (!xml) rt::throwError("DOMElement has no XML node");
    return *xml;
}

rt::String DOMElement::nodeName() const { return requireXml().get_nodeName(); }

bool DOMElement::hasAttribute(const rt::String& name) const { return requireXml().exists(name); }

rt::String DOMElement::getAttribute(const rt::String& name) const { return requireXml().get(name); }

void DOMElement::setAttribute(const rt::String& name, const rt::Dynamic& value) {
    auto& node = requireXml();
    if (value.isNull())
        rt::throwError(
            rt::String("Invalid value for <" + node.get_nodeName().str() + "> attribute " + name.str() + "=\"null\""));
    rt::String text = rt::toString(value);
    rt::String old = node.get(name);
    // Writing the same text again returns early with no change event: setting x to "10" when it is
    // already "10" does nothing.
    if (!old.isNull() && old == text.view()) return;
    node.set(name, text);
    dispatchAttributeChangeEvent(name);
}

void DOMElement::removeAttribute(const rt::String& name) {
    requireXml().remove(name);
    // The change event goes out even when the attribute was absent.
    dispatchAttributeChangeEvent(name);
    // A copy made for a use element mirrors the removal: setting "the same text" cannot.
    if (!referrers) return;
    auto copies = referrers->copy();
    for (const auto& r : copies->items())
        if (auto* copy = r.as<DOMElement>()) copy->removeAttribute(name);
}

void DOMElement::appendChild(const rt::Dynamic& value) {
    if (value.isNull()) return;
    auto* child = value.as<DOMElement>();
    if (!child) rt::throwError("Unknown child type");
    // Walking up from this node catches appending a node to itself or to one of its own
    // descendants, which would make a cycle.
    for (DOMElement* up = this; up; up = up->parentNode())
        if (up == child) rt::throwError("Cannot append a node to itself or below itself");
    auto& node = requireXml();
    // Holds the child while its old parent drops it, in case that list held the last reference.
    rt::Ref<DOMElement> keep(child);
    if (DOMElement* old = child->parentNode()) old->children->remove(value);
    child->parentDOM_ = this;
    child->_level = _level + 1;
    children->push(value);
    if (child->xml) node.addChild(child->xml);
    // An orphan parent takes the child in without any event.
    if (!isOrphan)
        announce(rt::make<SVGEvent>("added", value, rt::Dynamic(rt::Ref<DOMElement>(this))), &NodeListeners::onAdded);
    // Each use copy gets a copy of its own, so the child's XML stays here.
    if (!referrers) return;
    auto copies = referrers->copy();
    for (const auto& r : copies->items())
        if (auto* copy = r.as<DOMElement>()) copy->appendChild(rt::Dynamic(child->deepCopy()));
}

// A node without XML is copied with null XML.
rt::Ref<DOMElement> DOMElement::deepCopy() { return copyOnto(xml ? copyXml(*xml) : nullptr); }

// The copy of this node over `copied`, a copy of its XML: each DOM child goes with the copied XML
// child at the position its own XML child has. A work list in place of recursion, as copyXml.
rt::Ref<DOMElement> DOMElement::copyOnto(rt::Ref<rt::Xml> copied) {
    auto copyOf = [](DOMElement& from, rt::Ref<rt::Xml> xml) {
        auto copy = rt::make<DOMElement>(nullptr, std::move(xml), true);
        copy->shareEventsOf(from);
        return copy;
    };
    rt::Ref<DOMElement> top = copyOf(*this, std::move(copied));
    std::vector<std::pair<DOMElement*, DOMElement*>> pending{{this, top.get()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (size_t i = 0; i < from->childCount(); ++i) {
            auto* c = from->childAt(i);
            if (!c) continue;
            rt::Ref<rt::Xml> childXml;
            if (from->xml && c->xml && to->xml) {
                // The DOM child takes the copied XML child at the index its own XML holds under
                // the parent's XML: with XML children text and rect and a DOM child on rect, it
                // takes the copy's second child; a child whose XML is not found there gets a
                // separate copy.
                const auto& originals = from->xml->children();
                for (size_t k = 0; k < originals.size() && k < to->xml->children().size(); ++k)
                    if (originals[k] == c->xml) childXml = to->xml->children()[k];
            }
            if (!childXml && c->xml) childXml = copyXml(*c->xml);
            // Copies are orphans and share the event maps of their originals, so a listener added
            // on one shows on the other.
            rt::Ref<DOMElement> sub = copyOf(*c, childXml);
            sub->setParentNode(to);
            sub->_level = to->_level + 1;
            to->children->push(rt::Dynamic(sub));
            pending.emplace_back(c, sub.get());
        }
    }
    return top;
}

nme::EventDispatcher& DOMElement::eventDispatcher() {
    // Made on first use, and the document's listeners are registered on it at that point.
    if (!event_) {
        event_ = rt::make<nme::EventDispatcher>();
        registerListeners();
    }
    return *event_;
}

const rt::Ref<rt::StringMap>& DOMElement::events() {
    if (!events_) events_ = rt::make<rt::StringMap>();
    return events_;
}

const rt::Ref<rt::StringMap>& DOMElement::staticEvents() {
    if (!staticEvents_) staticEvents_ = rt::make<rt::StringMap>();
    return staticEvents_;
}

// Forces the other node's maps into being, so both hold the same map objects from here on.
void DOMElement::shareEventsOf(DOMElement& other) {
    events_ = other.events();
    staticEvents_ = other.staticEvents();
}

void DOMElement::listenWith(const rt::Ref<NodeListeners>& listeners) {
    listeners_ = listeners;
    // Without a dispatcher yet, registration waits until eventDispatcher makes one.
    if (event_) registerListeners();
}

// Taken off and added again, so the dispatcher holds one registration of each.
void DOMElement::registerListeners() {
    if (!listeners_) return;
    const std::pair<const char*, rt::Dynamic> handlers[] = {{"change", rt::Dynamic(listeners_->onChange)},
                                                            {"added", rt::Dynamic(listeners_->onAdded)}};
    for (const auto& [type, fn] : handlers) event_->removeEventListener(type, fn);
    for (const auto& [type, fn] : handlers) event_->addEventListener(type, fn);
}

// What the dispatcher would do with the document's handler on it, without making one.
void DOMElement::announce(const rt::Ref<SVGEvent>& event, rt::Ref<rt::Function> NodeListeners::*handler) {
    if (event_) {
        event_->dispatchEvent(event);
        return;
    }
    // No dispatcher: the matching listener is called directly with the event as its only argument,
    // and with no listener nothing happens.
    if (!listeners_ || !(listeners_.get()->*handler)) return;
    const rt::Dynamic args[] = {rt::Dynamic(event)};
    rt::callFunction(rt::Dynamic(listeners_.get()->*handler), rt::Args(args));
}

void DOMElement::addEventListener(const rt::String& type, const rt::Dynamic& listener) {
    if (type.isNull() || listener.isNull()) return;
    rt::String key = lowerAscii(type);
    auto list = rt::Ref<rt::Array>(events()->get(key).as<rt::Array>());
    // A listener already in the list is not added twice.
    if (list && indexOfFunction(*list, listener) >= 0) return;
    if (!list) {
        list = rt::make<rt::Array>();
        events_->set(key, rt::Dynamic(list));
    }
    list->push(listener);
    // The change is reported under the lowercased type.
    dispatchPropertyChange(key);
}

void DOMElement::removeEventListener(const rt::String& type, const rt::Dynamic& listener) {
    if (type.isNull() || listener.isNull()) return;
    rt::String key = lowerAscii(type);
    // Removal never creates the maps.
    auto* list = events_ ? events_->get(key).as<rt::Array>() : nullptr;
    if (!list) return;
    long i = indexOfFunction(*list, listener);
    if (i < 0) return;
    list->items().erase(list->items().begin() + i);
    dispatchPropertyChange(key);
}

rt::Dynamic DOMElement::getEvent(const rt::String& name) const {
    // The name is looked up as given, not lowercased; a static handler wins over the element's.
    if (staticEvents_ && staticEvents_->exists(name)) return staticEvents_->get(name);
    if (element && element->eventDocument()) return element->getEvent(name);
    return {};
}

rt::Dynamic DOMElement::setStaticEvent(const rt::String& name, const rt::Dynamic& handler) {
    staticEvents()->set(name, handler);
    dispatchPropertyChange(name);
    return handler;
}

void DOMElement::dispatchAttributeChangeEvent(const rt::String& name) {
    if (isOrphan) return;
    announce(rt::make<SVGEvent>("change", rt::Dynamic(name), rt::Dynamic(rt::Ref<DOMElement>(this))),
             &NodeListeners::onChange);
}

// Only a node whose element has an event document reaches propertyChange, which queues it for
// reload.
void DOMElement::dispatchPropertyChange(const rt::String& name) {
    if (!element) return;
    if (auto* doc = element->eventDocument()) doc->propertyChange(*this, name);
}

rt::String DOMElement::toString() const {
    // "DOMElement" without an id, otherwise followed by it: id "a" gives "DOMElement a".
    if (id.isNull() || id.length() == 0) return "DOMElement";
    return rt::String("DOMElement " + id.str());
}

}  // namespace kestrin::svg
