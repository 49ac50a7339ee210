/*
 * Maps element coordinates to target coordinates in two steps: first the affine matrix, then, when
 * a scale rectangle is set, a per-axis fold that stretches the rectangle's interior to rectW by
 * rectH and shifts everything past it by the growth. setLast stores the mapped point as the pen's
 * last position.
 */
#include "svg/gfx/RenderContext.hpp"

namespace kestrin::svg::gfx {

namespace {
// Left of the rectangle: unchanged; inside: stretched to `target`; beyond: shifted by the growth.
double fold(double v, double start, double extent, double target) {
    if (v <= start) return v;
    if (v > start + extent) return v + (target - extent);
    // The fold is continuous; with start 10, extent 20 and target 40, the value 20 maps to 30, the
    // value 35 maps to 55, and the value 5 stays 5.
    return ((v - start) * target) / extent + start;
}
}  // namespace

RenderContext::RenderContext(const nme::geom::Affine& m, std::optional<nme::geom::Box> r, std::optional<double> w,
                             std::optional<double> h)
    : matrix(m),
      rect(r),
      rectW(w   ? *w
            : r ? r->width
                : 1.0),
      rectH(h   ? *h
            : r ? r->height
                : 1.0) {}

double RenderContext::transX(double x, double y) const {
    double X = (x * matrix.a + y * matrix.c) + matrix.tx;
    return rect ? fold(X, rect->x, rect->width, rectW) : X;
}

double RenderContext::transY(double x, double y) const {
    double Y = (x * matrix.b + y * matrix.d) + matrix.ty;
    return rect ? fold(Y, rect->y, rect->height, rectH) : Y;
}

void RenderContext::setLast(double x, double y) {
    lastX = transX(x, y);
    lastY = transY(x, y);
}

}  // namespace kestrin::svg::gfx
