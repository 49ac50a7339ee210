#pragma once
// format.svg.RenderContext: one path's element-to-target transform, with the optional scale
// rectangle whose interior is stretched to (rectW, rectH), and the pen's first and last points.
#include <optional>

#include "kit/geom/GeomMath.hpp"

namespace kestrin::svg::gfx {

class RenderContext {
public:
    explicit RenderContext(const nme::geom::Affine& matrix, std::optional<nme::geom::Box> rect = std::nullopt,
                           std::optional<double> w = std::nullopt, std::optional<double> h = std::nullopt);

    double transX(double x, double y) const;
    double transY(double x, double y) const;
    void setLast(double x, double y);

    nme::geom::Affine matrix;
    std::optional<nme::geom::Box> rect;
    double rectW, rectH;
    double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
};

}  // namespace kestrin::svg::gfx
