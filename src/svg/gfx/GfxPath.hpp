#pragma once
// Keeps the geometry it receives as one path: how the shapes of a clip are taken. A C++ target
// only; scripts see it as a Gfx.
#include "kit/raster/PathData.hpp"
#include "svg/gfx/Gfx.hpp"

namespace kestrin::svg::gfx {

class GfxPath : public Gfx {
public:
    bool geometryOnly() override { return true; }
    void moveTo(double x, double y) override { path.moveTo(x, y); }
    void lineTo(double x, double y) override { path.lineTo(x, y); }
    void curveTo(double cx, double cy, double x, double y) override { path.quadTo(cx, cy, x, y); }
    bool takesCubics() override { return true; }
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
        path.cubicTo(c1x, c1y, c2x, c2y, x, y);
    }
    void closePath() override { path.close(); }

    nme::PathData path;
};

}  // namespace kestrin::svg::gfx
