#pragma once
// One drawing step of a path in element coordinates, which draws itself through a RenderContext
// into a Gfx. The base class is the move step. Each kind's drawing is also a static function of
// its numbers, which the compact outline (PathSteps) draws with.
#include <array>
#include <vector>

#include "runtime/core/Class.hpp"
#include "svg/gfx/Gfx.hpp"
#include "svg/gfx/RenderContext.hpp"

namespace kestrin::svg {

class PathSegment : public rt::Object {
    RT_CLASS(PathSegment)
public:
    static constexpr int MOVE = 1, DRAW = 2, CURVE = 3, CUBIC = 4, ARC = 5;

    PathSegment(double x, double y) : x(x), y(y) {}

    virtual int getType() const { return 0; }
    // The point a following smooth curve reflects.
    virtual double prevCX() const { return x; }
    virtual double prevCY() const { return y; }
    virtual void toGfx(gfx::Gfx& gfx, gfx::RenderContext& context);
    static void drawMove(gfx::Gfx& gfx, gfx::RenderContext& context, double x, double y);

    // The point a following relative command starts from.
    double prevX() const { return x; }
    double prevY() const { return y; }

    double x, y;
};

class MoveSegment : public PathSegment {
    RT_CLASS(MoveSegment)
public:
    using PathSegment::PathSegment;
    int getType() const override { return MOVE; }
};

class DrawSegment : public PathSegment {
    RT_CLASS(DrawSegment)
public:
    using PathSegment::PathSegment;
    int getType() const override { return DRAW; }
    void toGfx(gfx::Gfx& gfx, gfx::RenderContext& context) override;
    static void drawLine(gfx::Gfx& gfx, gfx::RenderContext& context, double x, double y, bool closes);

    bool closes = false;  // the line of a close command, back to the subpath's start
};

class QuadraticSegment : public PathSegment {
    RT_CLASS(QuadraticSegment)
public:
    QuadraticSegment(double cx, double cy, double x, double y) : PathSegment(x, y), cx(cx), cy(cy) {}
    int getType() const override { return CURVE; }
    double prevCX() const override { return cx; }
    double prevCY() const override { return cy; }
    void toGfx(gfx::Gfx& gfx, gfx::RenderContext& context) override;
    static void drawCurve(gfx::Gfx& gfx, gfx::RenderContext& context, double cx, double cy, double x, double y);

    double cx, cy;
};

// Drawn as four quadratic curves by a fixed subdivision.
class CubicSegment : public PathSegment {
    RT_CLASS(CubicSegment)
public:
    CubicSegment(double cx1, double cy1, double cx2, double cy2, double x, double y)
        : PathSegment(x, y), cx1(cx1), cy1(cy1), cx2(cx2), cy2(cy2) {}
    int getType() const override { return CUBIC; }
    double prevCX() const override { return cx2; }
    double prevCY() const override { return cy2; }
    void toGfx(gfx::Gfx& gfx, gfx::RenderContext& context) override;
    static void drawCubic(gfx::Gfx& gfx, gfx::RenderContext& context, double cx1, double cy1, double cx2, double cy2,
                          double x, double y);

    // The same four curves in element coordinates, starting at (px, py).
    std::vector<rt::Ref<QuadraticSegment>> toQuadratics(double px, double py) const;
    // As toQuadratics: cx cy x y of each of the four curves.
    using Quadratics = std::array<std::array<double, 4>, 4>;
    static Quadratics quadraticsOf(double px, double py, double cx1, double cy1, double cx2, double cy2, double x,
                                   double y);
    static double Interp(double a, double b, double frac) { return a + (b - a) * frac; }

    double cx1, cy1, cx2, cy2;
};

// An elliptic arc from (x1, y1), drawn as a polyline.
class ArcSegment : public PathSegment {
    RT_CLASS(ArcSegment)
public:
    ArcSegment(double x1, double y1, double rx, double ry, double phi, bool fA, bool fS, double x, double y)
        : PathSegment(x, y), x1(x1), y1(y1), rx(rx), ry(ry), phi(phi), fA(fA), fS(fS) {}
    int getType() const override { return ARC; }
    void toGfx(gfx::Gfx& gfx, gfx::RenderContext& context) override;
    static void drawArc(gfx::Gfx& gfx, gfx::RenderContext& context, double x1, double y1, double rx, double ry,
                        double phi, bool fA, bool fS, double x, double y);

    // Bounds the polyline of one arc, whatever its radii and the drawing's scale.
    static constexpr double kMaxSteps = 4096;

    double x1, y1, rx, ry, phi;
    bool fA, fS;
};

}  // namespace kestrin::svg
