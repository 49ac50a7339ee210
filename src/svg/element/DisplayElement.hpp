#pragma once
// format.svg.element.DisplayElement: an element that can be drawn: its transform to document
// coordinates, its effective styles, the script-mode target that last drew it, and the geometry
// records the DOM hands to scripts.
#include "kit/geom/Matrix.hpp"
#include "svg/element/Element.hpp"
#include "svg/gfx/Gfx.hpp"

namespace kestrin::svg::element {

class DisplayElement : public Element {
    RT_CLASS(DisplayElement)
public:
    explicit DisplayElement(DOMElement* dom);

    rt::Ref<nme::Matrix> matrixTransform = rt::make<nme::Matrix>();
    rt::Ref<rt::StringMap> styles;
    rt::Ref<gfx::Gfx> iteratedWith;

    // { baseVal, animVal }, each { unitType 1, valueAsString, valueInSpecifiedUnits, value }; the
    // text is the node's attribute `name`, else `text`, else the number's text.
    rt::Ref<rt::Anon> getDOMFloatValue(double value, const rt::String& name, const rt::String& text) const;

    // The parent node's element when it is a display element.
    DisplayElement* parentDisplay() const;

    // The element's own font-size (attribute, else its styles), relative sizes taken of the
    // parent's; else the parent's.
    double fontSize() const override;

protected:
    // matrixTransform becomes a clone of the display parent's; without one, an identity matrix
    // unless `keepOwn`.
    void takeParentMatrix(bool keepOwn = false);
    // The "transform" attribute applied onto matrixTransform.
    void applyOwnTransform(AttributeReader& reader);
    // The display parent's styles; without one, `fallback`.
    rt::Ref<rt::StringMap> parentStyles(const rt::Ref<rt::StringMap>& fallback = nullptr) const;
    // dom.id = the "id" attribute, or the empty text.
    void readId();
};

}  // namespace kestrin::svg::element
