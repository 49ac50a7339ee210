#pragma once
// format.gfx.GfxExtent: the bounding rectangle of the geometry it receives, control points
// included, cut to the clips around it; null until the first point.
#include <vector>

#include "kit/geom/Rectangle.hpp"
#include "kit/raster/VectorScene.hpp"
#include "svg/gfx/Gfx.hpp"

namespace kestrin::svg::gfx {

class GfxExtent : public Gfx {
    RT_CLASS(GfxExtent)
public:
    bool geometryOnly() override { return true; }
    void moveTo(double x, double y) override { addExtent(x, y); }
    void lineTo(double x, double y) override { addExtent(x, y); }
    void curveTo(double cx, double cy, double x, double y) override;
    bool takesClips() override { return true; }
    void beginLayer(double alpha, const std::vector<nme::ClipShape>& clip) override;
    void endLayer() override;

    void addExtent(double x, double y);

    rt::Ref<nme::Rectangle> extent;

private:
    // The extent outside each open layer, and that layer's clip box.
    struct Outer {
        rt::Ref<nme::Rectangle> extent;
        nme::LocalBounds clip;
        bool clipped;
    };
    std::vector<Outer> outer_;
};

}  // namespace kestrin::svg::gfx
