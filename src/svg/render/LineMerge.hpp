#pragma once
// A pass-through drawing target that merges runs of nearly collinear lineTo calls before they
// reach a display target. Arcs arrive as dense polylines (several points per target unit); a
// display target rasterises every point, while points that stay within a fiftieth of a unit of
// the merged line change no pixel.
#include <vector>

#include "kit/geom/GeomMath.hpp"
#include "svg/gfx/Gfx.hpp"

namespace kestrin::svg::render {

class LineMerge : public gfx::Gfx {
public:
    static constexpr double kTolerance = 0.02;  // target units
    static constexpr size_t kMaxRun = 32;  // bounds the work per merged point

    explicit LineMerge(gfx::Gfx& target) : target_(target) {}
    ~LineMerge() override { flush(); }

    // Sends the held point, so the target is complete.
    void flush();

    bool geometryOnly() override { return target_.geometryOnly(); }
    void reservePath(size_t calls, size_t numbers) override { target_.reservePath(calls, numbers); }
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void curveTo(double cx, double cy, double x, double y) override;
    bool takesCubics() override { return target_.takesCubics(); }
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
    void closePath() override;

private:
    bool near(const nme::geom::Vec2& to) const;

    gfx::Gfx& target_;
    nme::geom::Vec2 pen_;
    bool havePen_ = false;
    std::vector<nme::geom::Vec2> run_;  // points since the pen; the last one is held back
};

}  // namespace kestrin::svg::render
