#pragma once
// format.svg.element.SvgGroup: an svg element, a viewport with its own coordinate system. Its
// load folds the viewBox scale and the preserveAspectRatio alignment into matrixTransform.
#include "kit/geom/Rectangle.hpp"
#include "svg/element/BoxElement.hpp"

namespace kestrin::svg::element {

class SvgGroup : public BoxElement {
    RT_CLASS(SvgGroup)
public:
    SvgGroup(ElementDocument& svg, DOMElement* dom);

    bool cacheAsBitmap = false;
    rt::Ref<nme::Rectangle> viewBox;
    rt::String preserveAspectRatio;
    double xAspectRatio = 0, yAspectRatio = 0;

    void load() override;
    void setAttribute(const rt::String& name) override;

    // The viewport size, defaulting to the enclosing viewBox (the document's size outermost).
    double getWidth();
    double getHeight();
    static double trimToFloat(const rt::String& text);
    void readViewBox();
    void readPreserveAspectRatio();

    std::optional<Size> viewBoxSize() const override;

protected:
    rt::String absentText(const char* name) const override;

private:
    Size enclosingSize() const;
    void alignAspectRatio();
};

}  // namespace kestrin::svg::element
