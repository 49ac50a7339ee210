// Script registration of the svg, g, clipPath, use and foreignObject elements.
#include "svg/element/ClipPath.hpp"
#include "svg/element/ElementReflection.hpp"
#include "svg/element/FilterElement.hpp"
#include "svg/element/ForeignObject.hpp"
#include "svg/element/Marker.hpp"
#include "svg/element/Mask.hpp"
#include "svg/element/SvgGroup.hpp"
#include "svg/element/Use.hpp"

namespace kestrin::svg::element {

namespace {
// getDOMX .. getDOMHeight of a class that answers them itself.
template <class T>
void domGeometry(rt::ClassBuilder<T>& b) {
    // Besides the four geometry getters this binds load and setAttribute; the template keyword is
    // needed because the builder's type depends on T.
    b.method("getDOMX", 0, [](T& e, rt::Args) { return e.getDOMX(); })
        .method("getDOMY", 0, [](T& e, rt::Args) { return e.getDOMY(); })
        .method("getDOMWidth", 0, [](T& e, rt::Args) { return e.getDOMWidth(); })
        .method("getDOMHeight", 0, [](T& e, rt::Args) { return e.getDOMHeight(); })
        .template method<&T::load>("load")
        .template method<&T::setAttribute>("setAttribute");
}
template <class T>
void boxFields(rt::ClassBuilder<T>& b) {
    // Each box length goes through fieldWithGetter under its own name, so every class passed here
    // needs x, y, width and height members.
    fieldWithGetter<&T::x>(b, "x");
    fieldWithGetter<&T::y>(b, "y");
    fieldWithGetter<&T::width>(b, "width");
    fieldWithGetter<&T::height>(b, "height");
}
}  // namespace

// The svg element: box lengths, cacheAsBitmap, viewBox and aspect-ratio fields, width and height
// getters, the viewBox and preserveAspectRatio readers, and trimToFloat as a static taking one
// text argument.
RT_REGISTER(SvgGroup, "format.svg.element.SvgGroup", [](rt::ClassBuilder<SvgGroup>& b) {
    b.extends<DisplayEventElement>();
    boxFields(b);
    fieldWithGetter<&SvgGroup::cacheAsBitmap>(b, "cacheAsBitmap");
    fieldWithGetter<&SvgGroup::viewBox>(b, "viewBox");
    fieldWithGetter<&SvgGroup::preserveAspectRatio>(b, "preserveAspectRatio");
    fieldWithGetter<&SvgGroup::xAspectRatio>(b, "xAspectRatio");
    fieldWithGetter<&SvgGroup::yAspectRatio>(b, "yAspectRatio");
    domGeometry(b);
    b.method<&SvgGroup::getWidth>("getWidth")
        .method<&SvgGroup::getHeight>("getHeight")
        .staticMethod<&SvgGroup::trimToFloat>("trimToFloat(text)")
        .method<&SvgGroup::readViewBox>("readViewBox")
        .method<&SvgGroup::readPreserveAspectRatio>("readPreserveAspectRatio");
});

// Group adds only load to what DisplayEventElement registers; Marker, ClipPath, Mask and
// FilterElement below build on it.
RT_REGISTER(Group, "format.svg.element.Group",
            [](rt::ClassBuilder<Group>& b) { b.extends<DisplayEventElement>().method<&Group::load>("load"); });

RT_REGISTER(Marker, "format.svg.element.Marker", [](rt::ClassBuilder<Marker>& b) { b.extends<Group>(); });
// ClipPath alone of these adds a member, boundingBoxUnits, which its load sets from clipPathUnits.
RT_REGISTER(ClipPath, "format.svg.element.ClipPath", [](rt::ClassBuilder<ClipPath>& b) {
    b.extends<Group>().field<&ClipPath::boundingBoxUnits>("boundingBoxUnits");
});

RT_REGISTER(Mask, "format.svg.element.Mask", [](rt::ClassBuilder<Mask>& b) { b.extends<Group>(); });
RT_REGISTER(FilterElement, "format.svg.element.FilterElement",
            [](rt::ClassBuilder<FilterElement>& b) { b.extends<Group>(); });

// Use registers the box lengths and href; its geometry getters, load and setAttribute come from
// domGeometry after the container property.
RT_REGISTER(Use, "format.svg.element.Use", [](rt::ClassBuilder<Use>& b) {
    b.extends<DisplayEventElement>();
    boxFields(b);
    // Scripts assign container through setContainer rather than straight into the field.
    b.field<&Use::href>("href").property(
        "container", [](Use& u) { return rt::Dynamic(u.container); },
        [](Use& u, const rt::Dynamic& v) { u.setContainer(rt::Ref<Group>(v.as<Group>())); });
    domGeometry(b);
});

RT_REGISTER(ForeignObject, "format.svg.element.ForeignObject", [](rt::ClassBuilder<ForeignObject>& b) {
    b.extends<DisplayEventElement>().field<&ForeignObject::mSprite>("mSprite");
    boxFields(b);
    // The sprite property reads and writes spriteValue as stored, while get_sprite answers the
    // object that get_sprite returns; the two go through different paths.
    b.property(
         "sprite", [](ForeignObject& f) { return f.spriteValue; },
         [](ForeignObject& f, const rt::Dynamic& v) { f.spriteValue = v; })
        .method("get_sprite", 0,
                [](ForeignObject& f, rt::Args) { return rt::Dynamic(rt::Ref<nme::Sprite>(&f.get_sprite())); });
    domGeometry(b);
});

}  // namespace kestrin::svg::element
