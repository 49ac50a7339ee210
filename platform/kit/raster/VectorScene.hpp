#pragma once
// The command list of a vector drawing and its three readings: Cairo rendering, local bounds
// (strokes included) and the local hit test. Commands are kept as given; nothing is flattened
// at record time, so a redraw at another scale stays sharp.
//
// Painting model (the conventional one): the path drawn between one fill call and the next (or
// endFill) is filled as one region with its fill rule, then the strokes drawn meanwhile are
// stroked over it, each with the line style in effect when its segments were drawn.
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/raster/PathData.hpp"
#include "kit/raster/VectorStyle.hpp"

namespace nme {

// The image and tile rectangles of a tile sheet. Tiles are placed by their centre point.
struct TileSet {
    struct Tile {
        double x, y, width, height, centerX, centerY;
    };
    rt::Ref<ImageSource> image;
    std::vector<Tile> tiles;
};

// drawTiles flags.
namespace TileFlags {
constexpr int kScale = 1, kRotation = 2, kRgb = 4, kAlpha = 8, kTrans2x2 = 16, kRect = 32, kOrigin = 64, kNoId = 128,
              kBlendAdd = 0x10000;
// Numbers per tile in drawTiles data for these flags.
size_t stride(int flags);
}  // namespace TileFlags

struct TilesCommand;

// One shape of a layer's clip, filled by its own rule; a layer's clip is the union of its shapes.
struct ClipShape {
    PathData path;
    FillRule rule = FillRule::NonZero;
};

struct LocalBounds {
    double x = 0, y = 0, width = 0, height = 0;
    bool empty = true;
    void include(double left, double top, double right, double bottom);
};

// The box around clip shapes, control points included; empty for none.
LocalBounds clipExtent(const std::vector<ClipShape>& clip);

class VectorScene {
public:
    VectorScene();
    ~VectorScene();
    VectorScene(const VectorScene&);
    VectorScene& operator=(const VectorScene&);

    void clear();
    bool empty() const;
    size_t commandCount() const;

    void beginFill(const Paint& paint);  // a Paint of kind None ends filling
    void endFill();
    void lineStyle(const LineStyle& style);
    // Replaces the paint of the current line style (lineGradientStyle, lineBitmapStyle).
    void linePaint(const Paint& paint);
    void setFillRule(FillRule rule);  // for the fill region being drawn
    // Dashes for the current line style: lengths along the stroke, on and off in turn, from
    // `offset` into the pattern. Empty: solid.
    void lineDash(std::vector<double> dashes, double offset);
    // The pen of the line style just set (LineStyle::pen); one that is singular or not finite
    // leaves the pen round.
    void linePen(const Affine& pen);

    // What is drawn until the matching endLayer becomes one picture, cut to the union of the clip
    // shapes (no shapes: not cut) and laid on faded by alpha, mixed with what is under it by
    // `blend`. Layers nest.
    void beginLayer(double alpha, std::vector<ClipShape> clip, LayerMix blend = LayerMix::Normal);
    void endLayer();

    // Room for a path of `steps` more steps with `numbers` numbers in all, taken at once when the
    // path is at least as long as all before it, so a long path does not grow into its room.
    void reservePath(size_t steps, size_t numbers);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double cx, double cy, double x, double y);
    void cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void closePath();

    void addRect(double x, double y, double w, double h);
    void addEllipse(double x, double y, double w, double h);  // inside the box
    void addRoundRect(double x, double y, double w, double h, double ellipseW, double ellipseH);
    // Circular corners of their own radius each (clockwise from the top left).
    void addRoundRectCorners(double x, double y, double w, double h, double topLeft, double topRight,
                             double bottomRight, double bottomLeft);

    // Triangles in the current fill: with a bitmap fill and uv data the bitmap is mapped onto each
    // triangle; uvt holds 2 or 3 numbers per vertex (t is ignored). No indices: vertices in order.
    void drawTriangles(std::vector<double> vertices, std::vector<int> indices, std::vector<double> uvt,
                       Culling culling);
    void drawTiles(std::shared_ptr<const TileSet> sheet, std::vector<double> data, bool smooth, int flags);

    // Half the widest stroke that keeps its width on screen (hairlines, scale mode none), in
    // device pixels: how far such strokes reach beyond the scaled bounds.
    double devicePadding() const { return devicePadding_; }

    // Sum of the versions of every image the commands paint with: a change means a redraw.
    uint64_t imageVersions() const;

    LocalBounds bounds() const;  // cached until the next command
    // The drawTiles commands, in order. The GPU renderer draws them as quads; the vector content
    // between them (segment k: after the k-th of them) becomes images of its own.
    const std::vector<const TilesCommand*>& tileCommands() const { return tileCommands_; }
    LocalBounds segmentBounds(size_t segment) const;
    void renderSegment(cairo_t* cr, double scaleX, double scaleY, size_t segment) const;
    bool hitTest(double x, double y) const;
    // Plays the commands on `cr`, whose matrix maps local coordinates to device pixels; scaleX/Y
    // are that matrix's scale, used for strokes that do not scale with the object.
    void render(cairo_t* cr, double scaleX, double scaleY) const;

    struct Op;
    struct Walker;

private:
    void push(Op op);
    void indexTiles();
    void addCorneredRect(double x, double y, double w, double h, const double rx[4], const double ry[4]);
    void noteImage(const Paint& paint);
    void pushStep(PathData::Step step, std::initializer_list<double> points);
    void pushFill(const Paint& paint);
    void pushLine();
    std::vector<Op> ops_;
    PathData path_;  // every path step, in order; PathSteps ops say how many come where
    // Every image the commands paint with, once per use, so the version check stays short.
    std::vector<const ImageSource*> images_;
    std::vector<const TilesCommand*> tileCommands_;  // into ops_, made anew when it changes
    LineStyle line_;
    // The styles last recorded: commands share one copy of a style equal to it, so a drawing of
    // many shapes in a few styles keeps a few styles.
    std::shared_ptr<const Paint> lastFill_;
    std::shared_ptr<const LineStyle> lastLine_;
    double devicePadding_ = 0;
    mutable LocalBounds bounds_;
    mutable bool boundsValid_ = false;
};

}  // namespace nme
