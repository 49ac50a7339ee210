#pragma once
// format.gfx.Gfx: the one drawing-command interface. Every operation does nothing here; targets
// override what they record or draw. Coordinates arrive already in target space.
#include <cstdint>
#include <vector>

#include "runtime/core/Class.hpp"

namespace nme {
struct ClipShape;
enum class LayerMix : uint8_t;
}  // namespace nme

namespace kestrin::svg::gfx {

class BitmapFill;
class Gradient;
class Image;
class LineStyle;

class Gfx : public rt::Object {
    RT_CLASS(Gfx)
public:
    // True when the target wants geometry only: callers then send no fill or stroke settings.
    virtual bool geometryOnly() { return false; }
    virtual void size(double width, double height) {}
    virtual void beginGradientFill(const Gradient& gradient) {}
    virtual void beginBitmapFill(const BitmapFill& fill) {}
    virtual void beginFill(int color, double alpha) {}
    // The winding of the fill just begun: even-odd, else non-zero.
    virtual void fillRule(bool evenOdd) {}
    virtual void endFill() {}
    virtual void lineStyle(const LineStyle& style) {}
    // A stroke painted with a bitmap; targets that record only colours draw no stroke.
    virtual void lineBitmapStyle(const LineStyle& style, const BitmapFill& fill) {}
    // A stroke painted with a gradient; targets that record only colours draw no stroke.
    virtual void lineGradientStyle(const LineStyle& style, const Gradient& gradient) {}
    virtual void endLineStyle() {}
    // Dashes of the line style just set, in target units: on and off lengths in turn.
    virtual void lineDash(const std::vector<double>& dashes, double offset) {}
    // True when the target strokes with a pen of any shape (linePen); others take strokes of
    // one thickness in target units.
    virtual bool takesPens() { return false; }
    // The pen of the line style just set: its thickness and dashes are in the units this
    // linear map (a, b, c, d) takes into target units.
    virtual void linePen(double a, double b, double c, double d) {}
    // True when the target composites layers: a group's opacity and clip paths then come as
    // layers around what they apply to; other targets get opacity multiplied into each element
    // and draw unclipped.
    virtual bool drawsLayers() { return false; }
    // True when the target takes clip layers without compositing anything (a measure): clip
    // paths then come as layers, and opacity stays multiplied in.
    virtual bool takesClips() { return false; }
    // What is drawn until endLayer is one picture, cut to the union of the clip shapes (target
    // space; none: not cut) and laid on faded by alpha.
    virtual void beginLayer(double alpha, const std::vector<nme::ClipShape>& clip) {}
    virtual void endLayer() {}
    // A layer that mixes with what lies under it by `blend`, unfaded and uncut; closed by endLayer.
    virtual void beginBlendLayer(nme::LayerMix blend);
    // About this many moveTo, lineTo, curveTo and closePath calls follow, with this many numbers
    // in all: a hint a target that keeps the path may take its room by.
    virtual void reservePath(size_t calls, size_t numbers) {}
    virtual void moveTo(double x, double y) {}
    virtual void lineTo(double x, double y) {}
    virtual void curveTo(double cx, double cy, double x, double y) {}
    // Whether the target takes cubic curves whole (cubicTo); others get each as quadratic ones.
    virtual bool takesCubics() { return false; }
    virtual void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {}
    // The pen has come back to the subpath's start and the outline closes there, with a join.
    virtual void closePath() {}
    // The text element; the drawing layer does not look inside it.
    virtual void renderText(rt::Object* text) {}
    virtual void renderImage(const Image& image) {}
    virtual void eof() {}
};

}  // namespace kestrin::svg::gfx
