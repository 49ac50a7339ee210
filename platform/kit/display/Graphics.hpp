#pragma once
// The vector drawing surface of a Shape or Sprite: records drawing commands, and hands the
// renderer its content as a Surface rasterised by Cairo at a given on-screen scale. The raster is
// kept while neither the commands (nor an image they paint with) nor the scale change.
#include <cstdint>
#include <deque>

#include "kit/geom/GeomMath.hpp"
#include "kit/raster/VectorScene.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Function.hpp"

namespace nme {

class Tilesheet;

// The content of a Graphics at one scale. Surface pixel (i, j) covers the local point
// ((originX + i) / scaleX, (originY + j) / scaleY); originX/Y are in device pixels.
struct GraphicsRaster {
    Surface surface;
    int originX = 0, originY = 0;
    double scaleX = 1, scaleY = 1;
};

class Graphics : public rt::Object {
    RT_CLASS(Graphics)
public:
    Graphics() = default;

    // Script API. Optional arguments take the conventional defaults when null.
    void clear();
    // No thickness (null or NaN) ends stroking.
    void lineStyle(rt::Args args);  // thickness, color, alpha, pixelHinting, scaleMode, caps, joints, miterLimit
    void lineGradientStyle(rt::Args args);  // type, colors, alphas, ratios, matrix, spread, interpolation, focal
    void lineBitmapStyle(rt::Args args);  // bitmap, matrix, repeat, smooth
    void beginFill(uint32_t color, double alpha);
    void beginGradientFill(rt::Args args);  // as lineGradientStyle
    void beginBitmapFill(rt::Args args);  // as lineBitmapStyle
    void endFill();
    // C++ only: room for a path that follows (VectorScene::reservePath).
    void reservePath(size_t steps, size_t numbers) { scene_.reservePath(steps, numbers); }
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double cx, double cy, double x, double y);
    void cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void drawRect(double x, double y, double w, double h);
    void drawRoundRect(double x, double y, double w, double h, double ellipseW, double ellipseH);
    void drawRoundRectComplex(double x, double y, double w, double h, double topLeftRadius, double topRightRadius,
                              double bottomLeftRadius, double bottomRightRadius);
    void drawCircle(double x, double y, double radius);
    void drawEllipse(double x, double y, double w, double h);
    // Commands as GraphicsPathCommand integers; winding "evenOdd", or (any other text) non-zero.
    void drawPath(const rt::Ref<rt::Array>& commands, const rt::Ref<rt::Array>& data, const rt::String& winding);
    void drawTriangles(const rt::Ref<rt::Array>& vertices, const rt::Ref<rt::Array>& indices,
                       const rt::Ref<rt::Array>& uvtData, const rt::Dynamic& culling);
    // count: the number of tiles to draw from data, all when negative.
    void drawTiles(Tilesheet* sheet, const rt::Ref<rt::Array>& data, bool smooth, int flags, int count = -1);
    // Takes over a copy of another Graphics' commands.
    void copyFrom(const Graphics* other);
    // An array of the Graphics* data objects (GraphicsSolidFill, GraphicsPath, ...), in order.
    void drawGraphicsData(const rt::Ref<rt::Array>& items);

    // For drawers in C++ (not scripts): closing a subpath with a join at its start, dashes of
    // the current line style and layers, as VectorScene takes them.
    void closePath();
    void lineDash(std::vector<double> dashes, double offset);
    void linePen(const geom::Affine& pen);
    void beginLayer(double alpha, std::vector<ClipShape> clip, LayerMix blend = LayerMix::Normal);
    void endLayer();

    // For the renderer and the display list.
    uint64_t version() const;  // changes when the content changes
    geom::Box localBounds() const;  // strokes included; empty when nothing is drawn
    bool hitTestLocal(double x, double y) const;  // fill areas (by their winding) and strokes
    const GraphicsRaster& rasterize(double scaleX, double scaleY);
    // With drawTiles commands: the vector content between them, one raster per run (see
    // VectorScene::tileCommands), kept as rasterize keeps the whole.
    const GraphicsRaster& rasterizeSegment(size_t segment, double scaleX, double scaleY);
    uint64_t rasterCount() const { return rasterCount_; }
    static uint64_t totalRasterizations();
    const VectorScene& scene() const { return scene_; }
    // The largest raster side in pixels; content beyond it is cut off.
    static constexpr int kMaxRasterSide = 4096;

private:
    void changed() { ++version_; }
    struct SegmentRaster {
        GraphicsRaster raster;
        uint64_t version = 0;
    };
    // Fills `out` with the scene (or one segment of it) within `bounds`.
    void rasterInto(GraphicsRaster& out, const LocalBounds& bounds, double scaleX, double scaleY, int segment);
    std::deque<SegmentRaster> segments_;
    VectorScene scene_;
    mutable uint64_t version_ = 1;
    mutable uint64_t seenImageVersions_ = 0;
    GraphicsRaster raster_;
    uint64_t rasterVersion_ = 0;
    uint64_t rasterCount_ = 0;
};

}  // namespace nme
