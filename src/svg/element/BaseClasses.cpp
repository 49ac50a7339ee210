// Script registration of the element model's base classes.
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/Function.hpp"
#include "svg/element/DisplayEventElement.hpp"
#include "svg/element/ElementReflection.hpp"
#include "svg/element/Grad.hpp"

namespace kestrin::svg::element {

// Turns a script value into a FillType; the text element's fill property setter uses it.
FillType fillFrom(const rt::Dynamic& v) { return FillType::fromDynamic(v); }

namespace {
// Both wrap a raw DOM pointer in a Ref, so an element without a DOM node or owner gives scripts a
// null value.
rt::Dynamic domValue(Element& e) { return rt::Dynamic(rt::Ref<DOMElement>(e.get_dom())); }
rt::Dynamic ownerValue(Element& e) { return rt::Dynamic(rt::Ref<DOMElement>(e.get_ownerSVG())); }
// Gives scripts the document's own script object rather than the ElementDocument, or null when the
// element has no document.
rt::Dynamic svgValue(DisplayEventElement& e) {
    ElementDocument* svg = e.getSVG();
    return svg ? rt::Dynamic(rt::Ref<rt::Object>(&svg->documentObject())) : rt::Dynamic();
}
// Reads script argument i as a String; used for the text arguments of getDOMFloatValue and
// execEvent.
rt::String text(rt::Args a, size_t i) { return rt::fromDynamic<rt::String>(rt::arg(a, i)); }
}  // namespace

// Scripts see isLoaded and isDirty as plain fields, while dom and ownerSVG go through getters and
// setters, so a script assignment reaches setDom and setOwnerSVG; get_dom and get_ownerSVG answer
// the same values as methods.
RT_REGISTER(Element, "format.svg.element.Element", [](rt::ClassBuilder<Element>& b) {
    b.field<&Element::isLoaded>("isLoaded")
        .field<&Element::isDirty>("isDirty")
        .property("ownerSVG", &ownerValue, [](Element& e, const rt::Dynamic& v) { e.setOwnerSVG(v.as<DOMElement>()); })
        .property("dom", &domValue, [](Element& e, const rt::Dynamic& v) { e.setDom(v.as<DOMElement>()); })
        .method("get_dom", 0, [](Element& e, rt::Args) { return domValue(e); })
        .method("get_ownerSVG", 0, [](Element& e, rt::Args) { return ownerValue(e); })
        .method<&Element::setAttribute>("setAttribute(name)");
});

// Adds the matrix, styles and iteratedWith fields and the DOM geometry methods; these call the
// virtual getDOMX family, so a subclass that overrides it answers here too.
RT_REGISTER(DisplayElement, "format.svg.element.DisplayElement", [](rt::ClassBuilder<DisplayElement>& b) {
    b.extends<Element>()
        .field<&DisplayElement::matrixTransform>("matrixTransform")
        .field<&DisplayElement::styles>("styles")
        .field<&DisplayElement::iteratedWith>("iteratedWith")
        .method("getDOMFloatValue", 3,
                [](DisplayElement& e, rt::Args a) {
                    // The arguments are the number, the attribute name and the text shown when the
                    // attribute is absent; getDOMFloatValue builds the length record from them.
                    return rt::Dynamic(e.getDOMFloatValue(rt::arg(a, 0).asFloat(), text(a, 1), text(a, 2)));
                })
        .method("getDOMX", 0, [](DisplayElement& e, rt::Args) { return e.getDOMX(); })
        .method("getDOMY", 0, [](DisplayElement& e, rt::Args) { return e.getDOMY(); })
        .method("getDOMWidth", 0, [](DisplayElement& e, rt::Args) { return e.getDOMWidth(); })
        .method("getDOMHeight", 0, [](DisplayElement& e, rt::Args) { return e.getDOMHeight(); })
        .method("getBBox", 0, [](DisplayElement& e, rt::Args) { return e.getBBox(); });
});

RT_REGISTER(DisplayEventElement, "format.svg.element.DisplayEventElement",
            [](rt::ClassBuilder<DisplayEventElement>& b) {
                // mSVG has no setter and answers what getSVG answers.
                b.extends<DisplayElement>()
                    .property("mSVG", &svgValue)
                    .field<&DisplayEventElement::_attributeEvents>("_attributeEvents")
                    .method<&DisplayEventElement::load>("load")
                    .method("getSVG", 0, [](DisplayEventElement& e, rt::Args) { return svgValue(e); })
                    .method<&DisplayEventElement::hasEvent>("hasEvent(type)")
                    .method<&DisplayEventElement::setEvent>("setEvent(name)")
                    .method<&DisplayEventElement::getEvent>("getEvent(name)")
                    .method<&DisplayEventElement::isVisible>("isVisible")
                    .method("execEvent", 2,
                            [](DisplayEventElement& e, rt::Args a) {
                                // When the second argument yields no record, a fresh empty record
                                // is passed instead, so execEvent always receives an object; the
                                // script call itself answers null.
                                rt::Ref<rt::Anon> event = rt::memberArg<rt::Ref<rt::Anon>>(a, 1);
                                if (!event) event = rt::make<rt::Anon>();
                                e.execEvent(text(a, 0), event);
                                return rt::Dynamic();
                            })
                    .method<&DisplayEventElement::isFocusable>("isFocusable")
                    .method<&DisplayEventElement::setAttribute>("setAttribute(name)");
            });

// Grad extends gfx::Gradient rather than Element, so it registers its own dom and ownerSVG
// properties and get_ methods in the same shape as Element's; its setAttribute takes one argument
// and does nothing.
RT_REGISTER(Grad, "format.svg.element.Grad", [](rt::ClassBuilder<Grad>& b) {
    b.extends<gfx::Gradient>()
        .field<&Grad::gradMatrix>("gradMatrix")
        .field<&Grad::radius>("radius")
        .field<&Grad::x1>("x1")
        .field<&Grad::y1>("y1")
        .field<&Grad::x2>("x2")
        .field<&Grad::y2>("y2")
        .field<&Grad::objectBoundingBox>("objectBoundingBox")
        .field<&Grad::isLoaded>("isLoaded")
        .field<&Grad::isDirty>("isDirty")
        .property(
            "ownerSVG", [](Grad& g) { return rt::Dynamic(rt::Ref<DOMElement>(g.get_ownerSVG())); },
            [](Grad& g, const rt::Dynamic& v) { g.setOwnerSVG(v.as<DOMElement>()); })
        .property(
            "dom", [](Grad& g) { return rt::Dynamic(rt::Ref<DOMElement>(g.get_dom())); },
            [](Grad& g, const rt::Dynamic& v) { g.setDom(v.as<DOMElement>()); })
        .method("get_dom", 0, [](Grad& g, rt::Args) { return rt::Dynamic(rt::Ref<DOMElement>(g.get_dom())); })
        .method("get_ownerSVG", 0, [](Grad& g, rt::Args) { return rt::Dynamic(rt::Ref<DOMElement>(g.get_ownerSVG())); })
        .method("setAttribute", 1, [](Grad&, rt::Args) { return rt::Dynamic(); })
        .method("updateMatrix", 1, [](Grad& g, rt::Args a) {
            // A matrix argument is reduced to its affine part; without one the gradient is updated
            // with a default-constructed Affine.
            auto* m = rt::memberArg<nme::Matrix*>(a, 0);
            g.updateMatrix(m ? m->affine() : nme::geom::Affine{});
            return rt::Dynamic();
        });
});

}  // namespace kestrin::svg::element
