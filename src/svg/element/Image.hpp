#pragma once
// format.svg.element.Image: a bitmap placed in a box. The loader sets the reference fields and
// supplies the bitmap.
#include "kit/display/BitmapData.hpp"
#include "svg/element/DisplayEventElement.hpp"

namespace kestrin::svg::element {

class Image : public DisplayEventElement {
    RT_CLASS(Image)
public:
    Image(ElementDocument& svg, DOMElement* dom);

    rt::String href;  // trimmed "xlink:href" unless it is inline data
    bool isString = false;  // the "xlink:href" holds inline data
    double x = 0, y = 0, width = 0, height = 0;
    rt::Ref<nme::BitmapData> bitmapData;
    // An SVG image's document (an SVGData), drawn in the box in place of a bitmap.
    rt::Ref<rt::Object> document;
    bool isHrefModified = false;

    void load() override;
    void setAttribute(const rt::String& name) override;
    rt::Dynamic getBBox() override;
};

}  // namespace kestrin::svg::element
