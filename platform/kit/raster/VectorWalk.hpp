#pragma once
// Inside the vector scene: the recorded commands and the walk that groups them into filled
// regions and stroke runs for the render, bounds and hit-test readings.
#include <array>
#include <variant>

#include "kit/raster/VectorScene.hpp"

namespace nme {

// The next `count` steps of the scene's path.
struct PathSteps {
    size_t count;
};
// Styles are shared and never changed once recorded; a command is a pointer wide.
struct SetFill {
    std::shared_ptr<const Paint> paint;
};
struct SetLine {
    std::shared_ptr<const LineStyle> style;
};
struct SetRule {
    FillRule rule;
};
struct TrianglesCommand {
    std::vector<double> vertices;
    std::vector<int> indices;
    std::vector<double> uvt;
    Culling culling;
};
struct TilesCommand {
    std::shared_ptr<const TileSet> sheet;
    std::vector<double> data;
    bool smooth;
    int flags;
};

struct BeginLayer {
    double alpha;
    std::vector<ClipShape> clip;
    LayerMix blend = LayerMix::Normal;
};
struct EndLayer {};

struct VectorScene::Op {
    std::variant<PathSteps, SetFill, SetLine, SetRule, std::shared_ptr<const TrianglesCommand>, TilesCommand,
                 BeginLayer, EndLayer>
        v;
};

// Views into the scene's path, valid while the sink is called.
struct StrokeRun {
    const LineStyle* style;
    PathView path;
};

struct FillGroup {
    const Paint* fill = nullptr;  // null: strokes only
    FillRule rule = FillRule::EvenOdd;
    PathView path;
    std::vector<StrokeRun> strokes;
};

// What the walk hands its reader, in drawing order.
class SceneSink {
public:
    virtual ~SceneSink() = default;
    virtual void group(const FillGroup& g) = 0;
    virtual void triangles(const TrianglesCommand& t, const Paint* fill, const LineStyle* line) = 0;
    virtual void tiles(const TilesCommand& t) = 0;
    // Layers come in pairs, nested; the walk closes those left open at the end.
    virtual void beginLayer(const BeginLayer&) {}
    virtual void endLayer(const BeginLayer&) {}
};

void walkScene(const std::vector<VectorScene::Op>& ops, const PathData& path, SceneSink& sink);

// Hands on only what is drawn between the segment-th drawTiles command and the next, and no
// tiles: the readings of one run of vector content.
class SegmentSink : public SceneSink {
public:
    SegmentSink(SceneSink& inner, size_t segment) : inner_(inner), segment_(segment) {}
    void group(const FillGroup& g) override {
        if (at_ == segment_) inner_.group(g);
    }
    void triangles(const TrianglesCommand& t, const Paint* fill, const LineStyle* line) override {
        if (at_ == segment_) inner_.triangles(t, fill, line);
    }
    void tiles(const TilesCommand&) override { ++at_; }
    // A layer reaches the inner sink when it begins in the segment, and then ends there too.
    void beginLayer(const BeginLayer& l) override {
        passed_.push_back(at_ == segment_);
        if (passed_.back()) inner_.beginLayer(l);
    }
    void endLayer(const BeginLayer& l) override {
        if (passed_.empty()) return;
        if (passed_.back()) inner_.endLayer(l);
        passed_.pop_back();
    }

private:
    SceneSink& inner_;
    size_t segment_, at_ = 0;
    std::vector<bool> passed_;
};

// Adds the steps to a Cairo path.
void appendPath(cairo_t* cr, const PathView& path);
// Sets line width, caps, joins and miter limit; `deviceWidth` is true when the width is given in
// device pixels (the caller has set an identity matrix).
void applyLineStyle(cairo_t* cr, const LineStyle& style, double width);
// The stroke width in the current user space for `style`, given the render scale; may switch
// `cr` to the identity matrix (strokes that keep their width on screen).
double strokeWidthFor(cairo_t* cr, const LineStyle& style, double scaleX, double scaleY);

// One tile of a drawTiles call, decoded from its data.
struct TilePlacement {
    Affine transform;  // tile pixel space -> local space
    double srcX, srcY, width, height;
    double r = 1, g = 1, b = 1, alpha = 1;
};
// Decodes every tile; tiles naming a missing id are skipped.
std::vector<TilePlacement> placeTiles(const TilesCommand& t);

// Index triples of a triangle command, bad indices dropped, culled triangles left out.
std::vector<std::array<int, 3>> visibleTriangles(const TrianglesCommand& t);

}  // namespace nme
