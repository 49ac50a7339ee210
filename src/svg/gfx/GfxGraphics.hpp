#pragma once
// format.gfx.GfxGraphics: draws the commands onto a display kit Graphics, adding to whatever it
// already holds. It is how documents become vector graphics on the display list.
#include "kit/display/Graphics.hpp"
#include "svg/gfx/Gfx.hpp"

namespace kestrin::svg::gfx {

class GfxGraphics : public Gfx {
    RT_CLASS(GfxGraphics)
public:
    explicit GfxGraphics(rt::Ref<nme::Graphics> graphics) : graphics(std::move(graphics)) {}

    void beginGradientFill(const Gradient& gradient) override;
    // The fill's alpha is applied to a copy of its bitmap at draw time (BitmapFill::faded).
    void beginBitmapFill(const BitmapFill& fill) override;
    void beginFill(int color, double alpha) override;
    void fillRule(bool evenOdd) override;
    void endFill() override;
    void lineStyle(const LineStyle& style) override;
    void lineBitmapStyle(const LineStyle& style, const BitmapFill& fill) override;
    void lineGradientStyle(const LineStyle& style, const Gradient& gradient) override;
    bool takesPens() override { return true; }
    void linePen(double a, double b, double c, double d) override;
    void endLineStyle() override;
    void lineDash(const std::vector<double>& dashes, double offset) override;
    bool drawsLayers() override { return true; }
    void beginLayer(double alpha, const std::vector<nme::ClipShape>& clip) override;
    void beginBlendLayer(nme::LayerMix blend) override;
    void endLayer() override;
    void reservePath(size_t calls, size_t numbers) override;
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void curveTo(double cx, double cy, double x, double y) override;
    bool takesCubics() override { return true; }
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
    void closePath() override;
    // The bitmap fills its own outline placed by the matrix, without tiling.
    void renderImage(const Image& image) override;

    rt::Ref<nme::Graphics> graphics;
};

}  // namespace kestrin::svg::gfx
