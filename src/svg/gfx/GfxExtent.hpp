#pragma once
// format.gfx.GfxExtent: the bounding rectangle of the geometry it receives, control points
// included; null until the first point.
#include "kit/geom/Rectangle.hpp"
#include "svg/gfx/Gfx.hpp"

namespace kestrin::svg::gfx {

class GfxExtent : public Gfx {
    RT_CLASS(GfxExtent)
public:
    bool geometryOnly() override { return true; }
    void moveTo(double x, double y) override { addExtent(x, y); }
    void lineTo(double x, double y) override { addExtent(x, y); }
    void curveTo(double cx, double cy, double x, double y) override;

    void addExtent(double x, double y);

    rt::Ref<nme::Rectangle> extent;
};

}  // namespace kestrin::svg::gfx
