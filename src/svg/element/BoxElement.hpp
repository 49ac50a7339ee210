#pragma once
// The common part of the svg, use and foreignObject elements: a box that the DOM reports as
// x, y, width and height length records.
#include "svg/element/DisplayEventElement.hpp"
#include "svg/element/LoadSteps.hpp"

namespace kestrin::svg::element {

class BoxElement : public DisplayEventElement {
public:
    using DisplayEventElement::DisplayEventElement;

    double x = 0, y = 0, width = 0, height = 0;

    rt::Dynamic getDOMX() override { return domLength(x, "x"); }
    rt::Dynamic getDOMY() override { return domLength(y, "y"); }
    rt::Dynamic getDOMWidth() override { return domLength(width, "width"); }
    rt::Dynamic getDOMHeight() override { return domLength(height, "height"); }

protected:
    // The text a length record shows when the node lacks the attribute; null: the number's.
    virtual rt::String absentText(const char* name) const {
        (void)name;
        return {};
    }
    std::array<Length, 4> box() { return boxLengths(x, y, width, height); }

private:
    rt::Dynamic domLength(double value, const char* name) const {
        return rt::Dynamic(getDOMFloatValue(value, name, absentText(name)));
    }
};

}  // namespace kestrin::svg::element
