#pragma once
// format.gfx.Gfx2Code: writes each drawing call as one line of source text, a call on a
// graphics object named g.
#include "kit/geom/GeomMath.hpp"
#include "runtime/core/Containers.hpp"
#include "svg/gfx/Gfx.hpp"

namespace kestrin::svg::gfx {

class Gfx2Code : public Gfx {
    RT_CLASS(Gfx2Code)
public:
    rt::Ref<rt::Array> commands = rt::make<rt::Array>();

    void beginGradientFill(const Gradient& gradient) override;
    void beginFill(int color, double alpha) override;
    void endFill() override;
    void lineStyle(const LineStyle& style) override;
    void endLineStyle() override;
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void curveTo(double cx, double cy, double x, double y) override;

    // "0" and "1" for values within 0.000001 of them, else the number's plain text.
    static rt::String f2a(double x);
    static rt::String newMatrix(const nme::geom::Affine& m);

private:
    void add(std::string_view line);
};

}  // namespace kestrin::svg::gfx
