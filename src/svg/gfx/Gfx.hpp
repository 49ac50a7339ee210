#pragma once
// format.gfx.Gfx: the one drawing-command interface. Every operation does nothing here; targets
// override what they record or draw. Coordinates arrive already in target space.
#include "runtime/core/Class.hpp"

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
    virtual void endLineStyle() {}
    virtual void moveTo(double x, double y) {}
    virtual void lineTo(double x, double y) {}
    virtual void curveTo(double cx, double cy, double x, double y) {}
    // The pen has come back to the subpath's start and the outline closes there, with a join.
    virtual void closePath() {}
    // The text element; the drawing layer does not look inside it.
    virtual void renderText(rt::Object* text) {}
    virtual void renderImage(const Image& image) {}
    virtual void eof() {}
};

}  // namespace kestrin::svg::gfx
