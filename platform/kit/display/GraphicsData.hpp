#pragma once
// The drawing-command objects of Graphics.drawGraphicsData. Their fields are public and keep
// whatever a script stores in them; each object replays itself on a Graphics.
#include <cmath>

#include "runtime/core/Containers.hpp"

namespace nme {

class Graphics;

// Implemented by every Graphics* data class ("nme.display.IGraphicsData").
class IGraphicsData : public rt::Object {
public:
    static rt::Class* interfaceClass();
    virtual void drawOn(Graphics& g) const = 0;
};

class GraphicsSolidFill : public IGraphicsData {
    RT_CLASS(GraphicsSolidFill)
public:
    GraphicsSolidFill(rt::Dynamic color, double alpha) : color(std::move(color)), alpha(alpha) {}
    void drawOn(Graphics& g) const override;
    rt::Dynamic color;
    double alpha;
};

class GraphicsGradientFill : public IGraphicsData {
    RT_CLASS(GraphicsGradientFill)
public:
    void drawOn(Graphics& g) const override;
    // The fill's arguments in beginGradientFill order.
    std::vector<rt::Dynamic> args() const;
    rt::Dynamic type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod;
    double focalPointRatio = 0;
};

class GraphicsBitmapFill : public IGraphicsData {
    RT_CLASS(GraphicsBitmapFill)
public:
    void drawOn(Graphics& g) const override;
    std::vector<rt::Dynamic> args() const;
    rt::Dynamic bitmapData, matrix;
    bool repeat = true, smooth = false;
};

class GraphicsEndFill : public IGraphicsData {
    RT_CLASS(GraphicsEndFill)
public:
    void drawOn(Graphics& g) const override;
};

// thickness NaN (the default) draws no stroke; `fill` is a solid, gradient or bitmap fill.
class GraphicsStroke : public IGraphicsData {
    RT_CLASS(GraphicsStroke)
public:
    void drawOn(Graphics& g) const override;
    double thickness = NAN;
    bool pixelHinting = false;
    rt::Dynamic scaleMode, caps, joints;
    double miterLimit = 3;
    rt::Dynamic fill;
};

class GraphicsPath : public IGraphicsData {
    RT_CLASS(GraphicsPath)
public:
    void drawOn(Graphics& g) const override;
    void moveTo(double x, double y) { add(1, {x, y}); }
    void lineTo(double x, double y) { add(2, {x, y}); }
    void curveTo(double cx, double cy, double x, double y) { add(3, {cx, cy, x, y}); }
    void wideMoveTo(double x, double y) { add(4, {0, 0, x, y}); }
    void wideLineTo(double x, double y) { add(5, {0, 0, x, y}); }
    void cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
        add(6, {c1x, c1y, c2x, c2y, x, y});
    }
    rt::Ref<rt::Array> commands, data;
    rt::String winding;

private:
    void add(int command, std::initializer_list<double> values);
};

class GraphicsTrianglePath : public IGraphicsData {
    RT_CLASS(GraphicsTrianglePath)
public:
    void drawOn(Graphics& g) const override;
    rt::Ref<rt::Array> vertices, indices, uvtData;
    rt::Dynamic culling;
};

}  // namespace nme
