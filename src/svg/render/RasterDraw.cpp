/*
 * Rasterises vector graphics, or a display object's content image, into a bitmap's surface through
 * a Cairo canvas scoped to each draw. Empty targets and matrices that are singular or not finite
 * draw nothing; bitmap targets hear of the change once the canvas is gone.
 */
#include "svg/render/RasterDraw.hpp"

#include <cairo.h>
#include <cmath>

#include "kit/display/DisplayContent.hpp"
#include "kit/raster/Surface.hpp"

namespace kestrin::svg::render {

namespace {
bool usable(const nme::geom::Affine& m) {
    // A zero or non-finite determinant would give Cairo a matrix it cannot invert.
    double det = m.determinant();
    return det != 0 && std::isfinite(det) && std::isfinite(m.tx) && std::isfinite(m.ty);
}

void setMatrix(cairo_t* cr, const nme::geom::Affine& m) {
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_transform(cr, &cm);
}

double scaleOf(double p, double q) { return std::sqrt(p * p + q * q); }
}  // namespace

void drawGraphics(nme::BitmapData& target, const nme::Graphics& graphics, const nme::geom::Affine& matrix) {
    drawGraphics(target.surface(), graphics, matrix);
    target.changed();
}

void drawGraphics(nme::Surface& target, const nme::Graphics& graphics, const nme::geom::Affine& matrix) {
    if (target.empty() || graphics.scene().empty() || !usable(matrix)) return;
    {
        nme::CairoCanvas canvas(target);
        // Edges are covered on a 4x4 grid a pixel instead of Cairo's default finer one: about
        // half the rasterising work of a path, and within a level or two of the finer cover.
        cairo_set_antialias(canvas.cr(), CAIRO_ANTIALIAS_FAST);
        setMatrix(canvas.cr(), matrix);
        // Each axis scale is a column's length: a=3, b=4 gives an x scale of 5.
        graphics.scene().render(canvas.cr(), scaleOf(matrix.a, matrix.b), scaleOf(matrix.c, matrix.d));
    }
}

void drawContent(nme::BitmapData& target, nme::DisplayObject& object, const nme::geom::Affine& matrix, bool smoothing) {
    if (target.surface().empty() || !usable(matrix)) return;
    const nme::ContentImage* image = object.contentImage(scaleOf(matrix.a, matrix.b), scaleOf(matrix.c, matrix.d));
    if (!image || !image->surface || image->surface->empty() || !(image->scaleX > 0) || !(image->scaleY > 0)) return;
    {
        nme::CairoCanvas canvas(target.surface());
        cairo_t* cr = canvas.cr();
        setMatrix(cr, matrix);
        // The image holds scaleX pixels per unit: translating to its origin and scaling by
        // 1/scaleX brings them back to the object's units before the matrix.
        cairo_translate(cr, image->originX, image->originY);
        cairo_scale(cr, 1 / image->scaleX, 1 / image->scaleY);
        cairo_surface_t* s = const_cast<nme::Surface*>(image->surface)->createCairoSurface();
        cairo_set_source_surface(cr, s, 0, 0);
        // The source pattern keeps its own reference to the surface, so it can be released here.
        cairo_surface_destroy(s);
        cairo_pattern_set_filter(cairo_get_source(cr), smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
    }
    target.changed();
}

}  // namespace kestrin::svg::render
