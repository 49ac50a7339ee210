/*
 * Records vector drawing calls as a list of ops beside one shared path store, and walks that list
 * back into fill groups, stroke runs, triangles, tiles and layers for a SceneSink. Path steps go
 * into path_; each op in ops_ only counts how many steps it covers, so ops and path must be read
 * in step with each other. Fill and line styles are recorded as shared copies that are reused
 * while a style stays equal to the last one. Pointers to tile commands are kept in an index that
 * is rebuilt whenever the op list may have moved. The remaining free functions turn the walk's
 * views into Cairo calls, stroke widths, visible triangles and decoded tile placements.
 */
#include "kit/raster/VectorScene.hpp"

#include <cairo.h>
#include <algorithm>
#include <cmath>

#include "kit/raster/VectorWalk.hpp"

namespace nme {

Paint Paint::solid(uint32_t rgb, double alpha) {
    Paint p;
    p.kind = Kind::Solid;
    // Only the low 24 bits are kept, so any alpha byte in the argument is dropped; alpha itself is
    // stored unclamped.
    p.color = rgb & 0xFFFFFF;
    p.alpha = alpha;
    return p;
}

void LocalBounds::include(double left, double top, double right, double bottom) {
    // Written as negated comparisons so that NaN edges are rejected as well as inverted boxes. An
    // all-NaN or reversed box leaves the bounds as they were.
    if (!(left <= right) || !(top <= bottom)) return;
    if (empty) {
        x = left, y = top, width = right - left, height = bottom - top;
        empty = false;
        return;
    }
    // Far edges are taken before x and y move. For example, a box (0,0,10,10) growing by
    // (5,-5,20,5) gives r=20 and b=10, then x=0 and y=-5, so width=20 and height=15.
    double r = std::max(x + width, right), b = std::max(y + height, bottom);
    x = std::min(x, left);
    y = std::min(y, top);
    width = r - x;
    height = b - y;
}

namespace {

bool sameAffine(const Affine& a, const Affine& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

// Gradient and bitmap fields are compared even for solid paints, so two solid paints that differ
// only in unused gradient data are not shared.
bool samePaint(const Paint& a, const Paint& b) {
    if (a.kind != b.kind || a.color != b.color || a.alpha != b.alpha) return false;
    const Gradient &g = a.gradient, &h = b.gradient;
    if (g.radial != h.radial || g.colors != h.colors || g.alphas != h.alphas || g.ratios != h.ratios ||
        !sameAffine(g.matrix, h.matrix) || g.spread != h.spread || g.linearRGB != h.linearRGB ||
        g.focalPointRatio != h.focalPointRatio)
        return false;
    return a.bitmap.source.get() == b.bitmap.source.get() && sameAffine(a.bitmap.matrix, b.bitmap.matrix) &&
           a.bitmap.repeat == b.bitmap.repeat && a.bitmap.smooth == b.bitmap.smooth;
}

// Compares with ==, so a style holding a NaN never matches and always gets a fresh shared copy.
bool sameLine(const LineStyle& a, const LineStyle& b) {
    return a.active == b.active && a.thickness == b.thickness && samePaint(a.paint, b.paint) &&
           a.pixelHinting == b.pixelHinting && a.scaleMode == b.scaleMode && a.caps == b.caps && a.joints == b.joints &&
           a.miterLimit == b.miterLimit && a.dashes == b.dashes && a.dashOffset == b.dashOffset &&
           sameAffine(a.pen, b.pen);
}

}  // namespace

VectorScene::VectorScene() = default;
VectorScene::~VectorScene() = default;
VectorScene::VectorScene(const VectorScene& other)
    : ops_(other.ops_),
      path_(other.path_),
      images_(other.images_),
      line_(other.line_),
      lastFill_(other.lastFill_),
      lastLine_(other.lastLine_),
      devicePadding_(other.devicePadding_) {
    // tileCommands_ holds pointers into ops_, so copied pointers would still point into the other
    // scene; they are rebuilt against this scene's ops.
    indexTiles();
}

VectorScene& VectorScene::operator=(const VectorScene& other) {
    if (this == &other) return *this;
    ops_ = other.ops_;
    path_ = other.path_;
    images_ = other.images_;
    line_ = other.line_;
    lastFill_ = other.lastFill_;
    lastLine_ = other.lastLine_;
    devicePadding_ = other.devicePadding_;
    // bounds_ is not copied, so the cached bounds are marked stale and recomputed on the next
    // bounds() call.
    boundsValid_ = false;
    indexTiles();
    return *this;
}

void VectorScene::push(Op op) {
    const bool tiles = std::holds_alternative<TilesCommand>(op.v);
    // Records the old buffer address, so a reallocation by push_back can be detected.
    const Op* before = ops_.data();
    ops_.push_back(std::move(op));
    boundsValid_ = false;
    // After a reallocation, every stored TilesCommand pointer dangles, so the whole index is
    // rebuilt, which also picks up the new op. Otherwise only a new tiles op needs appending.
    if (ops_.data() != before && !tileCommands_.empty()) indexTiles();  // the list moved
    else if (tiles) tileCommands_.push_back(&std::get<TilesCommand>(ops_.back().v));
}

void VectorScene::indexTiles() {
    tileCommands_.clear();
    for (const auto& op : ops_)
        if (auto* t = std::get_if<TilesCommand>(&op.v)) tileCommands_.push_back(t);
}

void VectorScene::noteImage(const Paint& paint) {
    if (paint.kind == Paint::Kind::Bitmap && paint.bitmap.source) images_.push_back(paint.bitmap.source.get());
}

void VectorScene::clear() {
    ops_.clear();
    path_.clear();
    tileCommands_.clear();
    images_.clear();
    // Padding only grows while lines are styled, so it is reset here along with the styles.
    devicePadding_ = 0;
    line_ = LineStyle{};
    lastFill_.reset();
    lastLine_.reset();
    boundsValid_ = false;
}

bool VectorScene::empty() const { return ops_.empty(); }
size_t VectorScene::commandCount() const { return ops_.size(); }

void VectorScene::beginFill(const Paint& paint) {
    noteImage(paint);
    pushFill(paint);
}
// An empty Paint has kind None, so the walk treats the group that follows as strokes only.
void VectorScene::endFill() { pushFill(Paint{}); }

void VectorScene::pushFill(const Paint& paint) {
    // A new shared copy is made only when the paint differs from the last recorded one. Runs of
    // equal fills then share one allocation.
    if (!lastFill_ || !samePaint(*lastFill_, paint)) lastFill_ = std::make_shared<const Paint>(paint);
    push({SetFill{lastFill_}});
}

void VectorScene::pushLine() {
    if (!lastLine_ || !sameLine(*lastLine_, line_)) lastLine_ = std::make_shared<const LineStyle>(line_);
    push({SetLine{lastLine_}});
}
void VectorScene::lineStyle(const LineStyle& style) {
    noteImage(style.paint);
    // Hairlines (thickness 0) reach half a device pixel, and scale-mode-None strokes reach half
    // their thickness; for example, thickness 6 gives 3. The value is the maximum over all styles
    // since the last clear().
    if (style.active && (style.thickness == 0 || style.scaleMode == StrokeScale::None))
        devicePadding_ = std::max(devicePadding_, style.thickness == 0 ? 0.5 : style.thickness / 2);
    line_ = style;
    pushLine();
}
void VectorScene::linePaint(const Paint& paint) {
    // Paint, pen and dash changes apply only to an active line; after an inactive lineStyle they
    // are ignored.
    if (!line_.active) return;
    line_.paint = paint;
    noteImage(paint);
    pushLine();
}
void VectorScene::setFillRule(FillRule rule) { push({SetRule{rule}}); }

void VectorScene::linePen(const Affine& pen) {
    if (!line_.active) return;
    const double det = pen.determinant();
    const bool usable = std::isfinite(pen.a) && std::isfinite(pen.b) && std::isfinite(pen.c) && std::isfinite(pen.d) &&
                        std::isfinite(det) && std::abs(det) > 1e-12;
    // Only the linear part is kept. A pen that is singular, near-singular (|det| ≤ 1e-12) or
    // non-finite falls back to a default-constructed Affine.
    line_.pen = usable ? Affine{pen.a, pen.b, pen.c, pen.d, 0, 0} : Affine{};
    pushLine();
}

void VectorScene::lineDash(std::vector<double> dashes, double offset) {
    if (!line_.active) return;
    // Lengths that are not finite or not positive in sum draw solid, as does an odd count's
    // pattern of zeros; an odd count repeats to make the on and off turns even.
    double sum = 0;
    for (double d : dashes) {
        // Any negative or non-finite length makes the whole call act as lineDash({}, 0), so the
        // line is drawn solid.
        if (!std::isfinite(d) || d < 0) return lineDash({}, 0);
        sum += d;
    }
    if (!(sum > 0) || !std::isfinite(sum)) dashes.clear();
    // An odd count is doubled, so that on and off alternate consistently. For example, {4} becomes
    // {4,4}, and {3,1,2} becomes {3,1,2,3,1,2}.
    if (dashes.size() % 2) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
    line_.dashes = std::move(dashes);
    // The offset is kept only for a dashed line and only if finite; a solid line always stores 0.
    line_.dashOffset = std::isfinite(offset) && !line_.dashes.empty() ? offset : 0;
    pushLine();
}

void VectorScene::beginLayer(double alpha, std::vector<ClipShape> clip, LayerMix blend) {
    // A NaN or infinite alpha is treated as fully opaque, and other values are clamped to [0,1];
    // for example, 1.5 becomes 1.
    push({BeginLayer{std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0, std::move(clip), blend}});
}
void VectorScene::endLayer() { push({EndLayer{}}); }

// A point that is not a finite number would put Cairo into an error state that ends all further
// drawing of the scene; such a step is dropped instead. Consecutive steps share one op: the path itself costs a byte
// and its numbers a step.
void VectorScene::pushStep(PathData::Step step, std::initializer_list<double> points) {
    for (double v : points)
        if (!std::isfinite(v)) return;
    // path_ stores the step kind and its numbers; the op list records only counts.
    path_.add(step, points.begin());
    boundsValid_ = false;
    if (!ops_.empty())
        if (auto* run = std::get_if<PathSteps>(&ops_.back().v)) return void(++run->count);
    push({PathSteps{1}});
}

void VectorScene::reservePath(size_t steps, size_t numbers) {
    // Reserves only when the coming path is at least as long as the whole stored path in steps, so
    // repeated small shapes do not trigger repeated reservations.
    if (steps >= path_.size()) path_.reserve(path_.size() + steps, path_.points().size() + numbers);
}

void VectorScene::moveTo(double x, double y) { pushStep(PathData::Move, {x, y}); }
void VectorScene::lineTo(double x, double y) { pushStep(PathData::Line, {x, y}); }
void VectorScene::curveTo(double cx, double cy, double x, double y) { pushStep(PathData::Quad, {cx, cy, x, y}); }
void VectorScene::cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    pushStep(PathData::Cubic, {c1x, c1y, c2x, c2y, x, y});
}
void VectorScene::closePath() { pushStep(PathData::Close, {}); }

void VectorScene::addRect(double x, double y, double w, double h) {
    moveTo(x, y);
    lineTo(x + w, y);
    lineTo(x + w, y + h);
    lineTo(x, y + h);
    closePath();
}

// Control-point distance of a cubic quarter ellipse.
static constexpr double kKappa = 0.5522847498307936;

void VectorScene::addEllipse(double x, double y, double w, double h) {
    double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    double kx = rx * kKappa, ky = ry * kKappa;
    // Starts at the rightmost point and draws four cubic quarters through the bottom, left and top
    // points, ending where it began.
    moveTo(cx + rx, cy);
    cubicCurveTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    cubicCurveTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    cubicCurveTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    cubicCurveTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    closePath();
}

// Corners clockwise from the top left, each a quarter ellipse of its own radii (0: square).
void VectorScene::addCorneredRect(double x, double y, double w, double h, const double rx[4], const double ry[4]) {
    // Radii are used as given; callers clamp them so that the corners fit. Each corner runs
    // straight along an edge and then bends on a cubic quarter ellipse. For example, the top-right
    // corner goes from (r-rx[1], y) to (r, y+ry[1]).
    double r = x + w, b = y + h;
    moveTo(x + rx[0], y);
    lineTo(r - rx[1], y);
    cubicCurveTo(r - rx[1] + rx[1] * kKappa, y, r, y + ry[1] - ry[1] * kKappa, r, y + ry[1]);
    lineTo(r, b - ry[2]);
    cubicCurveTo(r, b - ry[2] + ry[2] * kKappa, r - rx[2] + rx[2] * kKappa, b, r - rx[2], b);
    lineTo(x + rx[3], b);
    cubicCurveTo(x + rx[3] - rx[3] * kKappa, b, x, b - ry[3] + ry[3] * kKappa, x, b - ry[3]);
    lineTo(x, y + ry[0]);
    cubicCurveTo(x, y + ry[0] - ry[0] * kKappa, x + rx[0] - rx[0] * kKappa, y, x + rx[0], y);
    closePath();
}

void VectorScene::addRoundRect(double x, double y, double w, double h, double ellipseW, double ellipseH) {
    // ellipseW and ellipseH are diameters, so they are halved and capped at half the box. For
    // example, w=100, h=40 with a 60×60 ellipse gives rx=30 and ry=20.
    double rx = std::min(std::abs(ellipseW) / 2, std::abs(w) / 2);
    double ry = std::min(std::abs(ellipseH) / 2, std::abs(h) / 2);
    // A zero or NaN radius on either axis leaves no curve to draw, so a plain rectangle is
    // recorded instead.
    if (!(rx > 0) || !(ry > 0)) return addRect(x, y, w, h);
    const double rxs[4] = {rx, rx, rx, rx}, rys[4] = {ry, ry, ry, ry};
    addCorneredRect(x, y, w, h, rxs, rys);
}

void VectorScene::addRoundRectCorners(double x, double y, double w, double h, double tl, double tr, double br,
                                      double bl) {
    double limit = std::min(std::abs(w), std::abs(h)) / 2;
    // Non-finite radii become square corners. Each radius is limited to half the shorter side, and
    // the same array serves as both rx and ry, which makes each corner circular.
    auto radius = [limit](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, limit) : 0.0; };
    const double radii[4] = {radius(tl), radius(tr), radius(br), radius(bl)};
    addCorneredRect(x, y, w, h, radii, radii);
}

void VectorScene::drawTriangles(std::vector<double> vertices, std::vector<int> indices, std::vector<double> uvt,
                                Culling culling) {
    // Non-finite coordinates are replaced with 0 rather than dropping the triangles; indices are
    // passed on unchecked here and filtered in visibleTriangles.
    for (double& v : vertices)
        if (!std::isfinite(v)) v = 0;
    for (double& v : uvt)
        if (!std::isfinite(v)) v = 0;
    // Held through a shared_ptr, so copies of the scene share one immutable vertex set.
    push({std::make_shared<const TrianglesCommand>(
        TrianglesCommand{std::move(vertices), std::move(indices), std::move(uvt), culling})});
}

void VectorScene::drawTiles(std::shared_ptr<const TileSet> sheet, std::vector<double> data, bool smooth, int flags) {
    // A null sheet records nothing, so tile segment numbering is unaffected.
    if (!sheet) return;
    if (sheet->image) images_.push_back(sheet->image.get());
    for (double& v : data)
        if (!std::isfinite(v)) v = 0;
    push({TilesCommand{std::move(sheet), std::move(data), smooth, flags}});
}

uint64_t VectorScene::imageVersions() const {
    uint64_t sum = 0;
    // Unsigned addition, so any change to one image's version changes the sum (modulo 2^64).
    // Duplicates in images_ are counted each time.
    for (const ImageSource* image : images_) sum += image->imageVersion();
    return sum;
}

// The walk: groups path steps into fill regions and stroke runs.
struct VectorScene::Walker {
    explicit Walker(SceneSink& s) : sink(s) {}
    SceneSink& sink;
    FillGroup group;
    FillRule rule = FillRule::EvenOdd;
    const LineStyle* line = nullptr;
    // Each line style command starts a stroke run of its own, even one sharing the style before.
    size_t lineCommand = 0, runLineCommand = 0;
    double penX = 0, penY = 0, startX = 0, startY = 0;
    std::vector<const BeginLayer*> layers;

    // Emits a group only when something would draw: a fill with a non-empty path, or at least one
    // stroke run. A fill with no path is reported as null. The path view and strokes are reset
    // either way, while the fill paint stays for the next region.
    void flush() {
        bool filled = group.fill && !group.path.empty();
        if (filled || !group.strokes.empty()) {
            group.rule = rule;
            if (!filled) group.fill = nullptr;
            sink.group(group);
        }
        group.path = {};
        group.strokes.clear();
    }
    // One step of the scene's path at `at` (its numbers at `p`): the fill region and the stroke
    // run in effect grow by it, views onto the path as it is.
    void step(const uint8_t* at, const double* p) {
        const auto s = PathData::Step(*at);
        if (group.fill) {
            // The fill region's view starts at its first step and then only grows its count,
            // because steps are contiguous in the path store.
            if (group.path.empty()) {
                group.path.steps = at, group.path.points = p;
                // A region that does not start with a move starts where the pen is.
                if (s != PathData::Move) group.path.leadMove = true, group.path.leadX = penX, group.path.leadY = penY;
                // The start point is moved to the pen only while a fill is active; with only a
                // line active, a leading non-move step leaves the start point where it was.
                if (s != PathData::Move) startX = penX, startY = penY;
            }
            ++group.path.count;
        }
        if (line) {
            // A new run starts at the first stroked step of a group or after any SetLine op, even
            // an identical one. Its lead move places it at the current pen.
            if (group.strokes.empty() || runLineCommand != lineCommand) {
                runLineCommand = lineCommand;
                PathView run;
                run.steps = at, run.points = p;
                run.leadMove = true, run.leadX = penX, run.leadY = penY;
                group.strokes.push_back({line, run});
            }
            ++group.strokes.back().path.count;
        }
        // The pen follows the last point of each step. For example, a Cubic has three points, so
        // it lands on p[4], p[5], and Close returns to the subpath start.
        if (s == PathData::Move) penX = startX = p[0], penY = startY = p[1];
        else if (s == PathData::Close) penX = startX, penY = startY;
        else penX = p[2 * PathData::pointsOf(s) - 2], penY = p[2 * PathData::pointsOf(s) - 1];
    }
    void walk(const std::vector<Op>& ops, const PathData& path) {
        const uint8_t* steps = path.steps().data();
        const double* points = path.points().data();
        for (const auto& op : ops) {
            if (auto* run = std::get_if<PathSteps>(&op.v)) {
                // steps and points advance together, by one byte and 2·pointsOf numbers per step,
                // which keeps them aligned with path_.
                for (size_t i = 0; i < run->count; ++i, ++steps) {
                    step(steps, points);
                    points += 2 * PathData::pointsOf(PathData::Step(*steps));
                }
            } else if (auto* f = std::get_if<SetFill>(&op.v)) {
                flush();
                // Each new fill starts with the even-odd rule again, so a SetRule affects only the
                // region that follows it.
                rule = FillRule::EvenOdd;
                group.fill = f->paint->active() ? f->paint.get() : nullptr;
            } else if (auto* l = std::get_if<SetLine>(&op.v)) {
                line = l->style->active ? l->style.get() : nullptr;
                ++lineCommand;
            } else if (auto* r = std::get_if<SetRule>(&op.v)) {
                rule = r->rule;
            } else if (auto* t = std::get_if<std::shared_ptr<const TrianglesCommand>>(&op.v)) {
                const Paint* fill = group.fill;
                flush();
                // The triangles get the fill and line that were in effect; the region before them
                // is flushed first to keep drawing order.
                sink.triangles(**t, fill, line);
            } else if (auto* s = std::get_if<TilesCommand>(&op.v)) {
                flush();
                sink.tiles(*s);
            } else if (auto* b = std::get_if<BeginLayer>(&op.v)) {
                flush();
                layers.push_back(b);
                sink.beginLayer(*b);
            } else if (std::holds_alternative<EndLayer>(op.v)) {
                flush();
                // A surplus endLayer with no open layer is ignored by endLayer().
                endLayer();
            }
        }
        // The last region is flushed, then layers left open are closed innermost first, so a sink
        // always sees balanced pairs.
        flush();
        while (!layers.empty()) endLayer();
    }
    void endLayer() {
        if (layers.empty()) return;
        sink.endLayer(*layers.back());
        layers.pop_back();
    }
};

void walkScene(const std::vector<VectorScene::Op>& ops, const PathData& path, SceneSink& sink) {
    VectorScene::Walker w(sink);
    w.walk(ops, path);
}

void appendPath(cairo_t* cr, const PathView& path) {
    // The pen is tracked here: asking Cairo for its current point costs a round trip a curve.
    double penX = 0, penY = 0, startX = 0, startY = 0;
    path.forEach([&](PathData::Step s, const double* p) {
        switch (s) {
            case PathData::Move:
                cairo_move_to(cr, p[0], p[1]);
                penX = startX = p[0], penY = startY = p[1];
                break;
            case PathData::Line:
                cairo_line_to(cr, p[0], p[1]);
                penX = p[0], penY = p[1];
                break;
            case PathData::Quad: {
                double cx = p[0], cy = p[1], x = p[2], y = p[3];
                // A quadratic becomes a cubic with control points two thirds of the way from each
                // end toward the quad's control point. For example, pen (0,0), control (3,0) and
                // end (3,3) give controls (2,0) and (3,1).
                cairo_curve_to(cr, penX + 2.0 / 3 * (cx - penX), penY + 2.0 / 3 * (cy - penY), x + 2.0 / 3 * (cx - x),
                               y + 2.0 / 3 * (cy - y), x, y);
                penX = x, penY = y;
                break;
            }
            case PathData::Cubic:
                cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]);
                penX = p[4], penY = p[5];
                break;
            case PathData::Close:
                cairo_close_path(cr);
                penX = startX, penY = startY;
                break;
        }
    });
}

void applyLineStyle(cairo_t* cr, const LineStyle& s, double width) {
    // The pen shapes strokes measured in the drawing's own units, not device-wide ones.
    if (!s.pen.isIdentity() && s.scaleMode == StrokeScale::Normal && s.thickness > 0) {
        cairo_matrix_t pen;
        cairo_matrix_init(&pen, s.pen.a, s.pen.b, s.pen.c, s.pen.d, 0, 0);
        cairo_transform(cr, &pen);
    }
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, s.caps == CapsStyle::None     ? CAIRO_LINE_CAP_BUTT
                           : s.caps == CapsStyle::Square ? CAIRO_LINE_CAP_SQUARE
                                                         : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, s.joints == JointStyle::Miter   ? CAIRO_LINE_JOIN_MITER
                            : s.joints == JointStyle::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                            : CAIRO_LINE_JOIN_ROUND);
    // Miter limits below 1 mean "always bevel" in Cairo terms; the kit clamps the same way.
    cairo_set_miter_limit(cr, std::max(1.0, s.miterLimit));
    // With an empty dash array, Cairo turns dashing off, so solid lines need no separate branch.
    cairo_set_dash(cr, s.dashes.data(), int(s.dashes.size()), s.dashOffset);
}

double strokeWidthFor(cairo_t* cr, const LineStyle& s, double scaleX, double scaleY) {
    // Non-finite or negative thicknesses count as 0, a hairline.
    double t = std::isfinite(s.thickness) ? std::max(0.0, s.thickness) : 0;
    bool device = t == 0 || s.scaleMode != StrokeScale::Normal;
    if (!device) return t;
    // Cairo keeps paths in device space, so switching to identity after the path is built keeps
    // the shape while the width becomes device pixels.
    cairo_identity_matrix(cr);
    if (t == 0) return 1;  // hairline
    switch (s.scaleMode) {
        case StrokeScale::Horizontal:
            // For example, thickness 2 in Horizontal mode with scaleX −3 gives a 6-pixel stroke;
            // the sign of the scale is ignored.
            return t * std::abs(scaleX);
        case StrokeScale::Vertical:
            return t * std::abs(scaleY);
        default:
            return t;
    }
}

std::vector<std::array<int, 3>> visibleTriangles(const TrianglesCommand& t) {
    std::vector<std::array<int, 3>> out;
    int vertexCount = int(t.vertices.size() / 2);
    auto index = [&](size_t i) { return t.indices.empty() ? int(i) : t.indices[i]; };
    // Without indices, vertices are taken in threes in order. Leftover indices or vertices short
    // of a full triangle are ignored.
    size_t count = t.indices.empty() ? size_t(vertexCount) : t.indices.size();
    for (size_t i = 0; i + 2 < count; i += 3) {
        std::array<int, 3> tri{index(i), index(i + 1), index(i + 2)};
        bool ok = true;
        // A triangle is skipped whole if any index falls outside the vertex list.
        for (int v : tri) ok = ok && v >= 0 && v < vertexCount;
        if (!ok) continue;
        const double* p = t.vertices.data();
        double cross = (p[tri[1] * 2] - p[tri[0] * 2]) * (p[tri[2] * 2 + 1] - p[tri[0] * 2 + 1]) -
                       (p[tri[1] * 2 + 1] - p[tri[0] * 2 + 1]) * (p[tri[2] * 2] - p[tri[0] * 2]);
        // cross is the z of (v1−v0)×(v2−v0). For (0,0),(1,0),(0,1) it is 1, so Positive culling
        // drops that triangle and Negative keeps it; a zero area is never culled.
        if (t.culling == Culling::Positive && cross > 0) continue;
        if (t.culling == Culling::Negative && cross < 0) continue;
        out.push_back(tri);
    }
    return out;
}

size_t TileFlags::stride(int f) {
    bool useRect = f & kRect;
    // Counts x and y, then an id unless kNoId or kRect is set, then four rectangle numbers and,
    // with kOrigin, two origin numbers. For example, kScale|kRotation|kAlpha gives 2+1+1+1+1 = 6,
    // and kRect|kOrigin gives 8.
    size_t n = 2 + ((f & kNoId) || useRect ? 0 : 1) + (useRect ? 4 : 0) + (useRect && (f & kOrigin) ? 2 : 0);
    // A 2×2 matrix replaces scale and rotation, so those flags add nothing when kTrans2x2 is set.
    if (f & kTrans2x2) n += 4;
    else n += ((f & kScale) ? 1 : 0) + ((f & kRotation) ? 1 : 0);
    if (f & kRgb) n += 3;
    if (f & kAlpha) n += 1;
    return n;
}

std::vector<TilePlacement> placeTiles(const TilesCommand& t) {
    std::vector<TilePlacement> out;
    const int f = t.flags;
    const bool useRect = f & TileFlags::kRect;
    const size_t stride = TileFlags::stride(f);
    const auto& tiles = t.sheet->tiles;
    // A trailing group shorter than one stride is ignored.
    for (size_t at = 0; at + stride <= t.data.size(); at += stride) {
        const double* d = t.data.data() + at;
        size_t k = 2;
        TilePlacement p;
        double cx = 0, cy = 0;
        if (useRect) {
            p.srcX = d[k], p.srcY = d[k + 1], p.width = d[k + 2], p.height = d[k + 3];
            k += 4;
            if (f & TileFlags::kOrigin) cx = d[k], cy = d[k + 1], k += 2;
        } else {
            int id = (f & TileFlags::kNoId) ? 0 : int(d[k++]);
            // Ids outside the sheet's tile list skip that tile only; later tiles still decode.
            if (id < 0 || size_t(id) >= tiles.size()) continue;
            const auto& tile = tiles[size_t(id)];
            p.srcX = tile.x, p.srcY = tile.y, p.width = tile.width, p.height = tile.height;
            cx = tile.centerX, cy = tile.centerY;
        }
        double a = 1, b = 0, c = 0, dd = 1;
        if (f & TileFlags::kTrans2x2) {
            a = d[k], b = d[k + 1], c = d[k + 2], dd = d[k + 3];
            k += 4;
        } else {
            double scale = (f & TileFlags::kScale) ? d[k++] : 1;
            double rot = (f & TileFlags::kRotation) ? d[k++] : 0;
            double cs = std::cos(rot) * scale, sn = std::sin(rot) * scale;
            // Rotation in radians combined with a uniform scale.
            a = cs, b = sn, c = -sn, dd = cs;
        }
        if (f & TileFlags::kRgb) p.r = d[k], p.g = d[k + 1], p.b = d[k + 2], k += 3;
        if (f & TileFlags::kAlpha) p.alpha = d[k++];
        // tile pixel (u, v) -> local: linear part applied around the tile's centre, placed at (x, y)
        p.transform = Affine{a, b, c, dd, d[0] - (a * cx + c * cy), d[1] - (b * cx + dd * cy)};
        out.push_back(p);
    }
    return out;
}

}  // namespace nme
