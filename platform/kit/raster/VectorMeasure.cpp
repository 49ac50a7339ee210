// Bounds and hit-test readings of the vector scene, both in local coordinates.
#include <cairo.h>
#include <algorithm>
#include <cmath>

#include "kit/raster/VectorWalk.hpp"

namespace nme {

namespace {

// A Cairo context for path queries only; nothing is ever drawn on it.
class QueryContext {
public:
    // cairo_create needs a target, so a 1x1 alpha-only image surface backs the context;
    // path-extent and in-fill/in-stroke queries don't depend on its size.
    QueryContext() : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)), cr_(cairo_create(surface_)) {}
    ~QueryContext() {
        // The context is destroyed before the surface it was created on.
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    cairo_t* cr() const { return cr_; }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

void setPath(cairo_t* cr, const PathView& path) {
    cairo_new_path(cr);
    appendPath(cr, path);
}

void setStroke(cairo_t* cr, const PathView& path, const LineStyle& style) {
    // Stroke queries run with the identity matrix and a scale of 1,1, so the stroke width and the
    // extents it yields are in local units.
    cairo_identity_matrix(cr);
    setPath(cr, path);
    applyLineStyle(cr, style, strokeWidthFor(cr, style, 1, 1));
}

// Cairo answers 0,0,0,0 for a path without segments, which must not pull the bounds to the origin.
bool hasSegments(const PathView& path) { return path.hasSegments(); }

// True as soon as the point lies in any one shape, because the clip is the union of its shapes,
// each tested by its own fill rule. An empty list gives false, so callers check for an empty clip
// first.
bool insideClip(cairo_t* cr, const std::vector<ClipShape>& clip, double x, double y) {
    for (const ClipShape& shape : clip) {
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        appendPath(cr, PathView(shape.path));
        cairo_set_fill_rule(cr, shape.rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        if (cairo_in_fill(cr, x, y)) return true;
    }
    return false;
}

class BoundsSink : public SceneSink {
public:
    LocalBounds bounds;

    void group(const FillGroup& g) override {
        cairo_t* cr = q_.cr();
        double x1, y1, x2, y2;
        // A group without a fill adds only its strokes, and empty paths are skipped so they don't
        // add a 0,0 box.
        if (g.fill && hasSegments(g.path)) {
            cairo_identity_matrix(cr);
            setPath(cr, g.path);
            cairo_path_extents(cr, &x1, &y1, &x2, &y2);
            bounds.include(x1, y1, x2, y2);
        }
        for (const auto& run : g.strokes) {
            if (!hasSegments(run.path)) continue;
            setStroke(cr, run.path, *run.style);
            cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
            bounds.include(x1, y1, x2, y2);
        }
    }
    void triangles(const TrianglesCommand& t, const Paint* fill, const LineStyle* line) override {
        const double* v = t.vertices.data();
        // Triangle bounds come from the vertices alone, padded by half the line thickness (at
        // least half a unit) when outlined. For example, thickness 4 pads each vertex by 2 on
        // every side.
        double pad = line ? std::max(1.0, line->thickness) / 2 : 0;
        for (const auto& tri : visibleTriangles(t))
            for (int i : tri) bounds.include(v[i * 2] - pad, v[i * 2 + 1] - pad, v[i * 2] + pad, v[i * 2 + 1] + pad);
    }
    void tiles(const TilesCommand& t) override {
        for (const auto& p : placeTiles(t)) {
            const Affine& m = p.transform;
            // The tile rectangle's four corners are mapped through its transform and their min/max
            // taken, so a rotated or skewed tile yields its axis-aligned box.
            double xs[4] = {m.mapX(0, 0), m.mapX(p.width, 0), m.mapX(0, p.height), m.mapX(p.width, p.height)};
            double ys[4] = {m.mapY(0, 0), m.mapY(p.width, 0), m.mapY(0, p.height), m.mapY(p.width, p.height)};
            bounds.include(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                           *std::max_element(ys, ys + 4));
        }
    }
    // What a clipped layer holds reaches no further than its clip.
    void beginLayer(const BeginLayer&) override {
        // Saves the bounds gathered so far and starts an empty box for the layer's contents, so
        // endLayer can clip just those.
        outer_.push_back(bounds);
        bounds = {};
    }
    void endLayer(const BeginLayer& l) override {
        // An endLayer with no pending beginLayer leaves the bounds as they are.
        if (outer_.empty()) return;
        LocalBounds inner = bounds;
        bounds = outer_.back();
        outer_.pop_back();
        if (inner.empty) return;
        double left = inner.x, top = inner.y, right = inner.x + inner.width, bottom = inner.y + inner.height;
        if (!l.clip.empty()) {
            // The clip box comes from the clip's path points (control points included), so it can
            // be looser than the clip's true shape. An empty clip box drops the layer's contents.
            // For example, contents spanning x 0..100 under a clip spanning 50..80 add only
            // 50..80.
            LocalBounds c = clipExtent(l.clip);
            if (c.empty) return;
            left = std::max(left, c.x);
            top = std::max(top, c.y);
            right = std::min(right, c.x + c.width);
            bottom = std::min(bottom, c.y + c.height);
            // Contents and clip don't overlap, so the layer adds nothing to the outer bounds.
            if (!(right >= left && bottom >= top)) return;
        }
        bounds.include(left, top, right, bottom);
    }

private:
    QueryContext q_;
    std::vector<LocalBounds> outer_;
};

// Strokes count as part of the shape, as they do for the pointer: a stroked line with no fill
// can be clicked.
class HitSink : public SceneSink {
public:
    HitSink(double x, double y) : x_(x), y_(y) {}
    bool hit = false;

    void group(const FillGroup& g) override {
        // Once a hit is found, later commands are skipped. A point outside the current layer's
        // clip tests nothing.
        if (hit || !inside()) return;
        cairo_t* cr = q_.cr();
        if (g.fill) {
            cairo_identity_matrix(cr);
            setPath(cr, g.path);
            cairo_set_fill_rule(cr, g.rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            if (cairo_in_fill(cr, x_, y_)) return void(hit = true);
        }
        for (const auto& run : g.strokes) {
            // Strokes are tested at identity with width scale 1, matching the stroke extents used
            // for bounds.
            setStroke(cr, run.path, *run.style);
            if (cairo_in_stroke(cr, x_, y_)) return void(hit = true);
        }
    }
    void triangles(const TrianglesCommand& t, const Paint* fill, const LineStyle* line) override {
        // Only a filled triangle call can hit; an outline without a fill never does.
        if (hit || !fill || !inside()) return;
        const double* v = t.vertices.data();
        for (const auto& tri : visibleTriangles(t)) {
            double s[3];
            for (int i = 0; i < 3; ++i) {
                int a = tri[i], b = tri[(i + 1) % 3];
                // s[i] is the cross product of edge a→b with a→point, and its sign tells the side.
                // For triangle (0,0),(10,0),(0,10) and point (2,2) the values are 20, 60 and 20.
                // Because they all share a sign, it is a hit whichever way the triangle winds, and
                // points on an edge count too.
                s[i] = (v[b * 2] - v[a * 2]) * (y_ - v[a * 2 + 1]) - (v[b * 2 + 1] - v[a * 2 + 1]) * (x_ - v[a * 2]);
            }
            if ((s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0)) return void(hit = true);
        }
    }
    void tiles(const TilesCommand& t) override {
        if (hit || !inside()) return;
        for (const auto& p : placeTiles(t)) {
            // The point is mapped back into the tile's own space, where the tile covers
            // [0,width)×[0,height).
            Affine inv = p.transform.inverse();
            double u = inv.mapX(x_, y_), v = inv.mapY(x_, y_);
            if (u >= 0 && v >= 0 && u < p.width && v < p.height) return void(hit = true);
        }
    }

    // A point outside a layer's clip hits nothing drawn inside the layer.
    void beginLayer(const BeginLayer& l) override {
        // A layer counts as inside only if its enclosing layer does, so nested clips intersect.
        inside_.push_back(inside() && (l.clip.empty() || insideClip(q_.cr(), l.clip, x_, y_)));
    }
    void endLayer(const BeginLayer&) override {
        if (!inside_.empty()) inside_.pop_back();
    }

private:
    // With no open layer, every point counts as inside.
    bool inside() const { return inside_.empty() || inside_.back(); }

    double x_, y_;
    QueryContext q_;
    std::vector<bool> inside_;
};

}  // namespace

LocalBounds clipExtent(const std::vector<ClipShape>& clip) {
    LocalBounds box;
    for (const ClipShape& shape : clip) {
        const std::vector<double>& p = shape.path.points();
        // Values are read pairwise as x,y, and a trailing odd value is ignored.
        for (size_t i = 0; i + 1 < p.size(); i += 2) box.include(p[i], p[i + 1], p[i], p[i + 1]);
    }
    return box;
}

LocalBounds VectorScene::segmentBounds(size_t segment) const {
    BoundsSink sink;
    SegmentSink part(sink, segment);
    // The segment's bounds are walked anew on every call; unlike bounds(), nothing is cached.
    walkScene(ops_, path_, part);
    return sink.bounds;
}

LocalBounds VectorScene::bounds() const {
    // The bounds are computed on the first call and then returned from bounds_ while boundsValid_
    // stays set.
    if (!boundsValid_) {
        BoundsSink sink;
        walkScene(ops_, path_, sink);
        bounds_ = sink.bounds;
        boundsValid_ = true;
    }
    return bounds_;
}

bool VectorScene::hitTest(double x, double y) const {
    LocalBounds b = bounds();
    // Points outside the cached box (edges included) return before the full walk. NaN coordinates
    // fail every comparison and also return false.
    if (b.empty || !(x >= b.x && y >= b.y && x <= b.x + b.width && y <= b.y + b.height)) return false;
    HitSink sink(x, y);
    walkScene(ops_, path_, sink);
    return sink.hit;
}

}  // namespace nme
