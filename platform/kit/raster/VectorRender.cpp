// Rendering reading of the vector scene.
#include <cairo.h>
#include <algorithm>
#include <cmath>

#include "kit/raster/CairoPaint.hpp"
#include "kit/raster/StrokePieces.hpp"
#include "kit/raster/VectorWalk.hpp"

namespace nme {

namespace {

class RenderSink : public SceneSink {
public:
    // sx and sy are the device scale, used to turn stroke thickness into device width and to pick
    // the pixel-hinting offset.
    RenderSink(cairo_t* cr, double sx, double sy) : cr_(cr), sx_(sx), sy_(sy) {}

    void group(const FillGroup& g) override {
        if (g.fill) {
            // Starts a fresh path so nothing left from an earlier command is filled with this one.
            cairo_new_path(cr_);
            appendPath(cr_, g.path);
            cairo_set_fill_rule(cr_, g.rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            setCairoSource(cr_, *g.fill);
            cairo_fill(cr_);
        }
        // Strokes come after the fill, so the outline lies over it.
        for (const auto& run : g.strokes) stroke(run.path, *run.style);
    }

    // Triangles of one call share edges, so they are filled without seams: solid and gradient
    // fills as one path, mapped bitmaps added up in a group (half-covered edge pixels of two
    // neighbours sum to full cover instead of leaving a faint line).
    void triangles(const TrianglesCommand& t, const Paint* fill, const LineStyle* line) override {
        auto tris = visibleTriangles(t);
        if (tris.empty()) return;
        const double* v = t.vertices.data();
        size_t vertexCount = t.vertices.size() / 2;
        // Three uvt values per vertex means u,v,t and is read with stride 3; otherwise the stride
        // is 2. For example, 4 vertices with 12 values give stride 3, and with 8 values give
        // stride 2. Only u and v are read.
        size_t uvStride = t.uvt.size() >= vertexCount * 3 ? 3 : 2;
        // Bitmap mapping needs a source and uv values for every vertex. Without them, a bitmap
        // fill goes through setCairoSource like any other paint.
        bool mapped =
            fill && fill->kind == Paint::Kind::Bitmap && fill->bitmap.source && t.uvt.size() >= vertexCount * uvStride;
        auto trianglePath = [&](const std::array<int, 3>& tri) {
            cairo_move_to(cr_, v[tri[0] * 2], v[tri[0] * 2 + 1]);
            cairo_line_to(cr_, v[tri[1] * 2], v[tri[1] * 2 + 1]);
            cairo_line_to(cr_, v[tri[2] * 2], v[tri[2] * 2 + 1]);
            cairo_close_path(cr_);
        };
        if (mapped) {
            cairo_push_group(cr_);
            // ADD inside the group sums the edge coverage of neighbouring triangles.
            cairo_set_operator(cr_, CAIRO_OPERATOR_ADD);
            for (const auto& tri : tris) {
                cairo_new_path(cr_);
                trianglePath(tri);
                fillMapped(t, tri, uvStride, fill->bitmap);
            }
            // The summed group is painted once with the context's own operator.
            cairo_pop_group_to_source(cr_);
            cairo_paint(cr_);
        } else if (fill) {
            cairo_new_path(cr_);
            for (const auto& tri : tris) trianglePath(tri);
            // Winding rule, so overlapping triangles of one call don't cancel each other out as
            // even-odd would.
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
            setCairoSource(cr_, *fill);
            cairo_fill(cr_);
        }
        if (line) {
            for (const auto& tri : tris) {
                // Each triangle is stroked as its own closed path, so shared edges are stroked
                // once per triangle.
                PathData p;
                p.moveTo(v[tri[0] * 2], v[tri[0] * 2 + 1]);
                p.lineTo(v[tri[1] * 2], v[tri[1] * 2 + 1]);
                p.lineTo(v[tri[2] * 2], v[tri[2] * 2 + 1]);
                p.close();
                stroke(p, *line);
            }
        }
        // Leaves no path behind for the next command.
        cairo_new_path(cr_);
    }

    void tiles(const TilesCommand& t) override {
        const ImageSource* image = t.sheet->image.get();
        if (!image || image->imageSurface().empty()) return;
        for (const auto& p : placeTiles(t)) {
            // Save/restore keeps each tile's transform, operator and clip from reaching the next
            // tile.
            cairo_save(cr_);
            cairo_matrix_t m;
            cairo_matrix_init(&m, p.transform.a, p.transform.b, p.transform.c, p.transform.d, p.transform.tx,
                              p.transform.ty);
            cairo_transform(cr_, &m);
            if (t.flags & TileFlags::kBlendAdd) cairo_set_operator(cr_, CAIRO_OPERATOR_ADD);
            cairo_rectangle(cr_, 0, 0, p.width, p.height);
            // The clip limits the sheet pattern to the tile's own rectangle.
            cairo_clip(cr_);
            // Tinting applies only with the RGB flag and a factor other than 1; otherwise the
            // sheet is painted directly.
            bool tinted = (t.flags & TileFlags::kRgb) && (p.r != 1 || p.g != 1 || p.b != 1);
            if (tinted) {
                paintTinted(*image, p);
            } else {
                cairo_pattern_t* pat =
                    createImagePattern(*image, Affine{1, 0, 0, 1, -p.srcX, -p.srcY}, false, t.smooth);
                if (pat) {
                    cairo_set_source(cr_, pat);
                    cairo_pattern_destroy(pat);
                    cairo_paint_with_alpha(cr_, std::clamp(p.alpha, 0.0, 1.0));
                }
            }
            cairo_restore(cr_);
        }
    }

    // A layer is a Cairo group; at its end the group is laid on through the clip's mask (the
    // union of its shapes, each by its own rule) or, without a clip, painted, faded by alpha.
    void beginLayer(const BeginLayer&) override { cairo_push_group(cr_); }
    void endLayer(const BeginLayer& layer) override {
        // Pops the group pushed by beginLayer, so each beginLayer must be matched by exactly one
        // endLayer.
        cairo_pattern_t* content = cairo_pop_group(cr_);
        cairo_save(cr_);
        cairo_set_operator(cr_, operatorOf(layer.blend));
        cairo_set_source(cr_, content);
        if (layer.clip.empty()) {
            cairo_paint_with_alpha(cr_, layer.alpha);
        } else {
            cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
            // The mask is alpha-only: the clip shapes filled with layer.alpha.
            cairo_set_source_rgba(cr_, 0, 0, 0, layer.alpha);
            for (const ClipShape& shape : layer.clip) {
                cairo_new_path(cr_);
                appendPath(cr_, shape.path);
                cairo_set_fill_rule(
                    cr_, shape.rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                cairo_fill(cr_);
            }
            cairo_pattern_t* mask = cairo_pop_group(cr_);
            cairo_set_source(cr_, content);
            cairo_mask(cr_, mask);
            cairo_pattern_destroy(mask);
        }
        cairo_restore(cr_);
        cairo_pattern_destroy(content);
    }

private:
    static cairo_operator_t operatorOf(LayerMix blend) {
        static constexpr cairo_operator_t kOperators[] = {
            CAIRO_OPERATOR_OVER,          CAIRO_OPERATOR_MULTIPLY,       CAIRO_OPERATOR_SCREEN,
            CAIRO_OPERATOR_OVERLAY,       CAIRO_OPERATOR_DARKEN,         CAIRO_OPERATOR_LIGHTEN,
            CAIRO_OPERATOR_COLOR_DODGE,   CAIRO_OPERATOR_COLOR_BURN,     CAIRO_OPERATOR_HARD_LIGHT,
            CAIRO_OPERATOR_SOFT_LIGHT,    CAIRO_OPERATOR_DIFFERENCE,     CAIRO_OPERATOR_EXCLUSION,
            CAIRO_OPERATOR_HSL_HUE,       CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR,
            CAIRO_OPERATOR_HSL_LUMINOSITY};
        const size_t i = size_t(blend);
        // The table is indexed by the blend's numeric value, and values past its end fall back to
        // OVER.
        return i < std::size(kOperators) ? kOperators[i] : CAIRO_OPERATOR_OVER;
    }

    // Steps per Cairo stroke: bounds what its stroker holds for a long path.
    static constexpr size_t kStrokePiece = 4096;

    void stroke(const PathView& given, const LineStyle& style) {
        PathData moved;
        // The hinted copy must outlive `path`, which views it when hinting is on.
        if (style.pixelHinting) moved = hinted(given, style);
        const PathView path = style.pixelHinting ? PathView(moved) : given;
        // Dashes run on along the whole path, so dashed strokes stay whole.
        if (path.size() <= kStrokePiece || !style.dashes.empty()) {
            cairo_save(cr_);
            cairo_new_path(cr_);
            appendPath(cr_, path);
            setCairoSource(cr_, style.paint);
            applyLineStyle(cr_, style, strokeWidthFor(cr_, style, sx_, sy_));
            cairo_stroke(cr_);
            cairo_restore(cr_);
            return;
        }
        // Pieces are laid over each other into one coverage mask, which the paint is laid on
        // through once, so a translucent stroke is even.
        cairo_save(cr_);
        cairo_matrix_t user;
        cairo_get_matrix(cr_, &user);
        // A non-finite or negative thickness is treated as 0.
        const double t = std::isfinite(style.thickness) ? std::max(0.0, style.thickness) : 0;
        const double scale = (std::abs(sx_) + std::abs(sy_)) / 2;
        // A hairline (0) or non-Normal scale mode keeps a device width of max(t,1), turned into
        // user units by dividing by the mean scale. For example, t=0 at scale 2 gives 0.5. With
        // Normal mode, t is used as given.
        const double userWidth =
            t == 0 || style.scaleMode != StrokeScale::Normal ? std::max(t, 1.0) / std::max(scale, 1e-9) : t;
        cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
        cairo_set_source_rgba(cr_, 0, 0, 0, 1);
        const double pixel = 1 / std::max(scale, 1e-9);
        strokePieces(path, kStrokePiece, 2 * userWidth, pixel, [&](const PathView& piece) {
            // Each piece starts from the saved user matrix before its path and line style are set.
            cairo_set_matrix(cr_, &user);
            cairo_new_path(cr_);
            appendPath(cr_, piece);
            applyLineStyle(cr_, style, strokeWidthFor(cr_, style, sx_, sy_));
            cairo_stroke(cr_);
        });
        // The mask is made and laid on in device space; the paint is placed in user space.
        cairo_identity_matrix(cr_);
        cairo_pattern_t* mask = cairo_pop_group(cr_);
        cairo_set_matrix(cr_, &user);
        cairo_new_path(cr_);  // the paint reaches the whole mask, not the last piece alone
        setCairoSource(cr_, style.paint);
        cairo_identity_matrix(cr_);
        cairo_mask(cr_, mask);
        cairo_pattern_destroy(mask);
        cairo_restore(cr_);
    }

    // Pixel hinting: points land where a line of the stroke's device width covers whole pixels
    // (pixel centres for odd widths, pixel edges for even ones), so thin lines stay crisp.
    PathData hinted(const PathView& path, const LineStyle& style) const {
        double t = std::isfinite(style.thickness) ? std::max(0.0, style.thickness) : 0;
        double device = t == 0                                   ? 1
                        : style.scaleMode == StrokeScale::Normal ? t * (std::abs(sx_) + std::abs(sy_)) / 2
                                                                 : t;
        // A width that rounds to an odd number centres points on pixels (floor+0.5); an even one
        // snaps them to pixel edges. For example, device 3.4 rounds to 3, which is odd, so x=10.7
        // becomes 10.5.
        double shift = (long(std::lround(device)) % 2) ? 0.5 : 0;
        PathData out = path.copy();
        std::vector<double>& points = out.points();
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            double x = points[i], y = points[i + 1];
            // Snapping happens in device space and is mapped back, so it holds under any current
            // transform.
            cairo_user_to_device(cr_, &x, &y);
            if (shift != 0) x = std::floor(x) + shift, y = std::floor(y) + shift;
            else x = std::round(x), y = std::round(y);
            cairo_device_to_user(cr_, &x, &y);
            points[i] = x, points[i + 1] = y;
        }
        return out;
    }

    // Maps the bitmap so that each vertex's (u, v) lands on the vertex; fills the current path.
    void fillMapped(const TrianglesCommand& t, const std::array<int, 3>& tri, size_t uvStride, const BitmapPaint& bp) {
        const Surface& s = bp.source->imageSurface();
        double u[3], w[3], x[3], y[3];
        for (int i = 0; i < 3; ++i) {
            // u and v are fractions of the bitmap, scaled here to pixels.
            u[i] = t.uvt[size_t(tri[i]) * uvStride] * s.width;
            w[i] = t.uvt[size_t(tri[i]) * uvStride + 1] * s.height;
            x[i] = t.vertices[size_t(tri[i]) * 2];
            y[i] = t.vertices[size_t(tri[i]) * 2 + 1];
        }
        // Solve the affine map from texture space to local space through the three pairs.
        double du1 = u[1] - u[0], dv1 = w[1] - w[0], du2 = u[2] - u[0], dv2 = w[2] - w[0];
        double det = du1 * dv2 - du2 * dv1;
        // A zero determinant means the uv triangle is degenerate; no map exists, and the triangle
        // is left unfilled.
        if (det == 0) return;
        double dx1 = x[1] - x[0], dy1 = y[1] - y[0], dx2 = x[2] - x[0], dy2 = y[2] - y[0];
        Affine m;
        // The map takes the uv edge vectors to the vertex edge vectors. For example, uv
        // (0,0),(10,0),(0,10) on vertices (0,0),(20,0),(0,20) gives det=100, a=d=2, b=c=0 and
        // tx=ty=0, which is a uniform scale of 2.
        m.a = (dx1 * dv2 - dx2 * dv1) / det;
        m.c = (dx2 * du1 - dx1 * du2) / det;
        m.b = (dy1 * dv2 - dy2 * dv1) / det;
        m.d = (dy2 * du1 - dy1 * du2) / det;
        m.tx = x[0] - m.a * u[0] - m.c * w[0];
        m.ty = y[0] - m.b * u[0] - m.d * w[0];
        cairo_pattern_t* p = createImagePattern(*bp.source, m, bp.repeat, bp.smooth);
        if (!p) return;
        cairo_set_source(cr_, p);
        cairo_pattern_destroy(p);
        cairo_fill(cr_);
    }

    void paintTinted(const ImageSource& image, const TilePlacement& p) {
        const Surface& src = image.imageSurface();
        // The source rectangle is truncated to ints and clamped to the sheet; a tile wholly
        // outside it paints nothing.
        int x0 = std::max(0, int(p.srcX)), y0 = std::max(0, int(p.srcY));
        int w = std::min(src.width - x0, int(p.width)), h = std::min(src.height - y0, int(p.height));
        if (w <= 0 || h <= 0) return;
        Surface tinted(w, h);
        // Multiplies a channel by a factor, clamping to 0..255 and rounding to nearest.
        auto scale = [](uint32_t c, double f) { return uint32_t(std::clamp(c * f, 0.0, 255.0) + 0.5) & 0xFF; };
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx) {
                uint32_t px = src.at(x0 + xx, y0 + yy), a = px >> 24;
                // Each tinted colour channel is capped at the pixel's alpha.
                uint32_t r = std::min(a, scale((px >> 16) & 0xFF, p.r)), g = std::min(a, scale((px >> 8) & 0xFF, p.g)),
                         b = std::min(a, scale(px & 0xFF, p.b));
                tinted.at(xx, yy) = (a << 24) | (r << 16) | (g << 8) | b;
            }
        // A fresh Cairo surface is made for each tinted tile and destroyed after painting.
        cairo_surface_t* cs = tinted.createCairoSurface();
        cairo_set_source_surface(cr_, cs, 0, 0);
        cairo_paint_with_alpha(cr_, std::clamp(p.alpha, 0.0, 1.0));
        cairo_surface_destroy(cs);
    }

    cairo_t* cr_;
    double sx_, sy_;
};

}  // namespace

void VectorScene::render(cairo_t* cr, double scaleX, double scaleY) const {
    // Save/restore keeps state the sink sets from reaching the caller's context.
    cairo_save(cr);
    RenderSink sink(cr, scaleX, scaleY);
    walkScene(ops_, path_, sink);
    cairo_restore(cr);
}

void VectorScene::renderSegment(cairo_t* cr, double scaleX, double scaleY, size_t segment) const {
    cairo_save(cr);
    RenderSink sink(cr, scaleX, scaleY);
    // SegmentSink wraps the renderer for the given segment, as segmentBounds does for measuring.
    SegmentSink part(sink, segment);
    walkScene(ops_, path_, part);
    cairo_restore(cr);
}

}  // namespace nme
