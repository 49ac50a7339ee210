// Script registration of the DOM node and the document facade.
#include "runtime/core/ClassBuilder.hpp"
#include "svg/dom/DOMDocument.hpp"

namespace kestrin::svg {

namespace {

// Argument i converted to a String, for the name and text parameters below.
rt::String text(rt::Args a, size_t i) { return rt::Convert<rt::String>::from(rt::arg(a, i)); }

template <int I>
rt::Dynamic getHandler(DOMElement& d) {
    return d.getEvent(DOMElement::kHandlerNames[I]);
}
template <int I>
void setHandler(DOMElement& d, const rt::Dynamic& v) {
    d.setStaticEvent(DOMElement::kHandlerNames[I], v);
}

template <int I>
void addHandler(rt::ClassBuilder<DOMElement>& b) {
    std::string name = DOMElement::kHandlerNames[I];
    static const std::string getter = "get_" + name, setter = "set_" + name;
    b.property(DOMElement::kHandlerNames[I], &getHandler<I>, &setHandler<I>)
        .method(getter.c_str(), 0, [](DOMElement& d, rt::Args) { return getHandler<I>(d); })
        .method(setter.c_str(), 1, [](DOMElement& d, rt::Args a) {
            return d.setStaticEvent(DOMElement::kHandlerNames[I], rt::arg(a, 0));
        });
    // The recursion ends at the last name, decided at compile time.
    if constexpr (I + 1 < int(std::size(DOMElement::kHandlerNames))) addHandler<I + 1>(b);
}

// An unset type reads as null and a null write clears it; any other value is taken as the enum's
// int.
rt::Dynamic typeValue(DOMElement& d) { return d.type ? rt::Dynamic(int(*d.type)) : rt::Dynamic(); }
void setType(DOMElement& d, const rt::Dynamic& v) {
    d.type = v.isNull() ? std::nullopt : std::optional<ElementType>(ElementType(v.asInt()));
}
rt::Dynamic parentValue(DOMElement& d) { return rt::Dynamic(rt::Ref<DOMElement>(d.parentNode())); }
rt::Dynamic nameValue(DOMElement& d) { return rt::Dynamic(d.nodeName()); }
rt::Dynamic childrenValue(DOMElement& d) { return rt::Dynamic(d.children); }
void setParent(DOMElement& d, const rt::Dynamic& v) { d.setParentNode(v.as<DOMElement>()); }

using Geometry = rt::Dynamic (NodeElement::*)();
// Geometry reads go through the node's element: with none, the NodeElement getters give null and
// the offsets give 0.
template <Geometry G>
rt::Dynamic geometry(DOMElement& d) {
    return d.element ? (d.element.get()->*G)() : rt::Dynamic();
}
template <int (NodeElement::*G)()>
rt::Dynamic offset(DOMElement& d) {
    return rt::Dynamic(d.element ? (d.element.get()->*G)() : 0);
}

// A field the node makes on its first read: listed and typed as a field, read and written
// through the node's accessors.
template <auto Get, auto Set>
void addMadeOnRead(rt::ClassBuilder<DOMElement>& b, const char* name) {
    using V = rt::Plain<decltype(Get(std::declval<DOMElement&>()))>;
    // Built by hand rather than with field, since no stored member backs it: reads call Get, which
    // makes the object on first use, and writes are converted to Get's return type before Set is
    // called.
    rt::Member m;
    m.signature = rt::detail::parseSignature(name, m.name);
    m.kind = rt::Member::Kind::Field;
    m.owner = b.target();
    m.signature.types = &rt::detail::memberTypes<V>;
    m.get = [](const rt::Member&, rt::Object* self) { return rt::toDynamic(Get(*static_cast<DOMElement*>(self))); };
    m.set = [](const rt::Member& mm, rt::Object* self, const rt::Dynamic& v) {
        Set(*static_cast<DOMElement*>(self), rt::detail::written<V>(mm, v));
    };
    b.target()->addMember(std::move(m));
}

// Reading _event makes the dispatcher and registers the document's listeners on it.
rt::Ref<nme::EventDispatcher> readDispatcher(DOMElement& d) {
    return rt::Ref<nme::EventDispatcher>(&d.eventDispatcher());
}
void writeDispatcher(DOMElement& d, const rt::Ref<nme::EventDispatcher>& v) { d.setEventDispatcher(v); }
rt::Ref<rt::StringMap> readEvents(DOMElement& d) { return d.events(); }
void writeEvents(DOMElement& d, const rt::Ref<rt::StringMap>& v) { d.setEvents(v); }
rt::Ref<rt::StringMap> readStaticEvents(DOMElement& d) { return d.staticEvents(); }
void writeStaticEvents(DOMElement& d, const rt::Ref<rt::StringMap>& v) { d.setStaticEvents(v); }

// A read-only property plus its get_ method, both calling G.
template <rt::Dynamic (*G)(DOMElement&)>
void addReadOnly(rt::ClassBuilder<DOMElement>& b, const char* name, const char* getter) {
    b.property(name, G).method(getter, 0, [](DOMElement& d, rt::Args) { return G(d); });
}

}  // namespace

RT_REGISTER(DOMElement, "format.svg.DOMElement", [](rt::ClassBuilder<DOMElement>& b) {
    // The third argument defaults to false; a given parent gets the new node appended to its
    // children list by the constructor.
    b.constructor(
         "parent: DOMElement, xml: Xml, isOrphan: Bool = false",
         [](rt::Args a) -> rt::Dynamic {
             return rt::Dynamic(rt::make<DOMElement>(rt::lenientArg<DOMElement*>(a, 0),
                                                     rt::lenientArg<rt::Ref<rt::Xml>>(a, 1), rt::arg(a, 2).asBool()));
         })
        .field<&DOMElement::id>("id")
        .property("type", &typeValue, &setType);
    // These three read as fields but their objects exist only once read.
    addMadeOnRead<&readDispatcher, &writeDispatcher>(b, "_event");
    addMadeOnRead<&readEvents, &writeEvents>(b, "_events");
    addMadeOnRead<&readStaticEvents, &writeStaticEvents>(b, "_staticEvents");
    b.field<&DOMElement::xml>("xml")
        .method("get_xml", 0, [](DOMElement& d, rt::Args) { return rt::Dynamic(d.xml); })
        .field<&DOMElement::element>("element")
        .field<&DOMElement::referrers>("referrers")
        .property("parentDOM", &parentValue, &setParent)
        .field<&DOMElement::children>("children")
        .field<&DOMElement::isOrphan>("isOrphan")
        .field<&DOMElement::_level>("_level");
    addReadOnly<&parentValue>(b, "parentNode", "get_parentNode");
    addReadOnly<&nameValue>(b, "nodeName", "get_nodeName");
    addReadOnly<&childrenValue>(b, "childNodes", "get_childNodes");
    // The NS forms ignore the namespace and act on the name alone.
    b.method("hasAttribute(name: String): Bool", 1,
             [](DOMElement& d, rt::Args a) { return rt::Dynamic(d.hasAttribute(text(a, 0))); })
        .method("hasAttributeNS(namespaceURI: String, name: String): Bool", 2,
                [](DOMElement& d, rt::Args a) { return rt::Dynamic(d.hasAttribute(text(a, 1))); })
        .method("removeAttribute(name: String): Void", 1,
                [](DOMElement& d, rt::Args a) {
                    d.removeAttribute(text(a, 0));
                    return rt::Dynamic();
                })
        .method("removeAttributeNS(namespaceURI: String, name: String): Void", 2,
                [](DOMElement& d, rt::Args a) {
                    d.removeAttribute(text(a, 1));
                    return rt::Dynamic();
                })
        .method("setAttribute(name: String, value: Dynamic): Void", 2,
                [](DOMElement& d, rt::Args a) {
                    d.setAttribute(text(a, 0), rt::arg(a, 1));
                    return rt::Dynamic();
                })
        .method("addEventListener(type: String, listener: Function, useCapture: Bool = false): Void", 3,
                [](DOMElement& d, rt::Args a) {
                    d.addEventListener(text(a, 0), rt::arg(a, 1));
                    return rt::Dynamic();
                })
        .method("removeEventListener(type: String, listener: Function, useCapture: Bool = false): Void", 3,
                [](DOMElement& d, rt::Args a) {
                    d.removeEventListener(text(a, 0), rt::arg(a, 1));
                    return rt::Dynamic();
                })
        .method("setAttributeNS(namespaceURI: String, name: String, value: Dynamic): Void", 3,
                [](DOMElement& d, rt::Args a) {
                    d.setAttribute(text(a, 1), rt::arg(a, 2));
                    return rt::Dynamic();
                })
        .method("getAttribute(name: String): String", 1,
                [](DOMElement& d, rt::Args a) { return rt::Dynamic(d.getAttribute(text(a, 0))); })
        .method("getAttributeNS(namespaceURI: String, name: String): String", 2,
                [](DOMElement& d, rt::Args a) { return rt::Dynamic(d.getAttribute(text(a, 1))); })
        .method("appendChild(child: DOMElement): Void", 1, [](DOMElement& d, rt::Args a) {
            d.appendChild(rt::arg(a, 0));
            return rt::Dynamic();
        });
    // Geometry is read-only and comes from the node's element.
    addReadOnly<&geometry<&NodeElement::getDOMX>>(b, "x", "get_x");
    addReadOnly<&geometry<&NodeElement::getDOMY>>(b, "y", "get_y");
    addReadOnly<&geometry<&NodeElement::getDOMWidth>>(b, "width", "get_width");
    addReadOnly<&geometry<&NodeElement::getDOMHeight>>(b, "height", "get_height");
    addReadOnly<&offset<&NodeElement::getDOMOffsetWidth>>(b, "offsetWidth", "get_offsetWidth");
    addReadOnly<&offset<&NodeElement::getDOMOffsetHeight>>(b, "offsetHeight", "get_offsetHeight");
    b.method("getBBox", 0, [](DOMElement& d, rt::Args) { return d.getBBox(); })
        .method("getEvent(name: String): Dynamic", 1, [](DOMElement& d, rt::Args a) { return d.getEvent(text(a, 0)); })
        .method("setStaticEvent(name: String, handler: Dynamic): Dynamic", 2,
                [](DOMElement& d, rt::Args a) { return d.setStaticEvent(text(a, 0), rt::arg(a, 1)); });
    // One handler property per name in kHandlerNames.
    addHandler<0>(b);
    b.method("dispatchAttributeChangeEvent(name: String): Void", 1,
             [](DOMElement& d, rt::Args a) {
                 d.dispatchAttributeChangeEvent(text(a, 0));
                 return rt::Dynamic();
             })
        .method("dispatchPropertyChange(name: String): Void", 1,
                [](DOMElement& d, rt::Args a) {
                    d.dispatchPropertyChange(text(a, 0));
                    return rt::Dynamic();
                })
        .method("toString", 0, [](DOMElement& d, rt::Args) { return rt::Dynamic(d.toString()); });
});

RT_REGISTER(DOMDocument, "format.svg.DOMDocument", [](rt::ClassBuilder<DOMDocument>& b) {
    b.field<&DOMDocument::root>("root");
    // documentElement and get_documentElement both give root as it is at the time of the call.
    b.property("documentElement", [](DOMDocument& d) { return rt::Dynamic(d.root); })
        .method("get_documentElement", 0, [](DOMDocument& d, rt::Args) { return rt::Dynamic(d.root); })
        .method("findChildInGroup(group: DOMElement, id: String): DOMElement", 2,
                [](DOMDocument& d, rt::Args a) {
                    // A first argument that is not a DOMElement throws rather than returning null.
                    auto* group = rt::memberArg<DOMElement*>(a, 0);
                    if (!group) rt::throwError("findChildInGroup: DOMElement expected");
                    return rt::Dynamic(d.findChildInGroup(*group, text(a, 1)));
                })
        .method("getElementById(id: String): DOMElement", 1,
                [](DOMDocument& d, rt::Args a) { return rt::Dynamic(d.getElementById(text(a, 0))); })
        .method("createElement(name: String): DOMElement", 1,
                [](DOMDocument&, rt::Args a) { return rt::Dynamic(DOMDocument::createElement(text(a, 0))); })
        .method("createElementNS(namespaceURI: String, name: String): DOMElement", 2,
                [](DOMDocument&, rt::Args a) { return rt::Dynamic(DOMDocument::createElement(text(a, 1))); })
        .method("createTextNode(text: String): DOMElement", 1,
                [](DOMDocument&, rt::Args a) { return rt::Dynamic(DOMDocument::createTextNode(text(a, 0))); });
});

}  // namespace kestrin::svg
