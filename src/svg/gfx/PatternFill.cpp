/*
 * Turns a pattern tile into a bitmap fill placed on a path. The two-argument updateMatrix works
 * out the tile's cell, sizes a bitmap to the target pixels that cell covers, writes the tile as an
 * SVG document of its own (tileDocument, with matrixText for transforms) and rasterises it through
 * BitmapDataManager. The resulting bitmaps are cached in tiles_ by pixel size and content
 * transform. The one-argument updateMatrix builds the placement from the origin, the direction,
 * fillMatrix and the path matrix, and the tile path puts a pixel-to-cell scale in front of it.
 * Without a tile, only that placement is computed.
 */
#include "svg/gfx/PatternFill.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/core/ClassBuilder.hpp"
#include "svg/gfx/BitmapDataManager.hpp"

namespace kestrin::svg::gfx {

namespace {

using nme::geom::Affine;
using nme::geom::Box;

// viewBox units to tile units, by the preserveAspectRatio text.
Affine viewBoxToTile(const Box& vb, double width, double height, const std::string& aspect) {
    // Separate scales that stretch the viewBox onto the tile; with "none" they stay unequal and no
    // alignment shift is added.
    double sx = width / vb.width, sy = height / vb.height;
    double tx = 0, ty = 0;
    if (aspect != "none") {
        // Meet takes the smaller scale so the whole viewBox fits, and a trailing " slice" takes
        // the larger so the tile is covered; for a 100x50 viewBox in a 200x200 tile, sx is 2 and
        // sy is 4, so meet gives 2 and slice gives 4.
        double s = aspect.ends_with(" slice") ? std::max(sx, sy) : std::min(sx, sy);
        // Space left over on each axis after uniform scaling, negative under slice; in the meet
        // example, roomX is 0 and roomY is 100.
        double roomX = width - vb.width * s, roomY = height - vb.height * s;
        // Substring search on the lower-case text; when neither xmid nor xmax is found, the
        // content is aligned to the minimum with a shift of 0.
        if (aspect.find("xmid") != std::string::npos) tx = roomX / 2;
        else if (aspect.find("xmax") != std::string::npos) tx = roomX;
        if (aspect.find("ymid") != std::string::npos) ty = roomY / 2;
        else if (aspect.find("ymax") != std::string::npos) ty = roomY;
        sx = sy = s;
    }
    // The viewBox origin is moved to the tile origin before the alignment shift; for example, vb.x
    // 10 at scale 2 with tx 0 gives a translation of -20.
    return {sx, 0, 0, sy, tx - vb.x * sx, ty - vb.y * sy};
}

std::string matrixText(const Affine& m) {
    char text[192];
    // Nine significant digits; the same text also forms part of the tile cache key in
    // updateMatrix.
    std::snprintf(text, sizeof text, "matrix(%.9g %.9g %.9g %.9g %.9g %.9g)", m.a, m.b, m.c, m.d, m.tx, m.ty);
    return text;
}

// The tile as a document of its own, `w` by `h` pixels; `content` maps the content's units to
// pixels. Visible overflow draws the eight neighbouring tiles' content too.
std::string tileDocument(const PatternTile& tile, int w, int h, const Affine& content) {
    std::string text =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
        std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">";
    // With visible overflow the content is written nine times, one tile over in each direction, so
    // whatever sticks out of a neighbouring tile lands in this one.
    int reach = tile.overflowVisible ? 1 : 0;
    for (int j = -reach; j <= reach; ++j)
        for (int i = -reach; i <= reach; ++i) {
            Affine shifted = content;
            // The shift is in pixels, since content already ends in tile pixels.
            shifted.tx += i * w;
            shifted.ty += j * h;
            text += "<g transform=\"" + matrixText(shifted) + "\">" + tile.content + "</g>";
        }
    return text + "</svg>";
}

}  // namespace

void PatternFill::updateMatrix(const Affine& pathMatrix) {
    // Built by Affine::box from unit scales, the angle from (x1, y1) towards (x2, y2), and the
    // origin; when the two points coincide, atan2(0, 0) gives an angle of 0.
    Affine m = Affine::box(1, 1, std::atan2(y2 - y1, x2 - x1), x1, y1);
    m = m.followedBy(fillMatrix->affine()).followedBy(pathMatrix);
    matrix = rt::make<nme::Matrix>(m);
}

bool PatternFill::updateMatrix(const Affine& pathMatrix, const std::optional<Box>& bounds) {
    // Without a tile the fill paints the bitmapData it already holds, so success only means that
    // one is set.
    if (!tile) {
        updateMatrix(pathMatrix);
        return bool(bitmapData);
    }
    const PatternTile& t = *tile;
    // A box-relative tile needs the shape's bounds, and so does box-relative content unless a
    // viewBox overrides it.
    bool needsBox = t.tileInBox || (t.contentInBox && !t.viewBox);
    if (needsBox && (!bounds || bounds->isEmpty())) return false;
    Box cell{t.x, t.y, t.width, t.height};
    // The fractions are scaled to the bounds; for bounds (10, 20, 200, 100) and a tile of 0, 0,
    // 0.5, 0.5, the cell is (10, 20, 100, 50).
    if (t.tileInBox)
        cell = {bounds->x + t.x * bounds->width, bounds->y + t.y * bounds->height, t.width * bounds->width,
                t.height * bounds->height};
    // Written as !(… > 0) so that NaN sizes are rejected along with zero, negative and infinite
    // ones.
    if (!(cell.width > 0 && cell.height > 0) || !std::isfinite(cell.width * cell.height)) return false;
    // A viewBox without positive sides would divide by zero in viewBoxToTile.
    if (t.viewBox && !(t.viewBox->width > 0 && t.viewBox->height > 0)) return false;

    // As many pixels as the tile covers on the target.
    Affine toTarget = fillMatrix->affine().followedBy(pathMatrix);
    // The lengths of the transformed axes: how many target units one cell unit spans along x and
    // along y.
    double scaleX = std::hypot(toTarget.a, toTarget.b), scaleY = std::hypot(toTarget.c, toTarget.d);
    auto side = [](double v) {
        // Rounds up with a small tolerance, so 100.0000001 stays 100, then clamps to 1 through
        // kMaxTileSide; NaN or infinity gives 1. For example, a cell 100 wide at scaleX 1.5 gives
        // w = 150.
        return std::isfinite(v) ? int(std::clamp(std::ceil(v - 1e-6), 1.0, double(kMaxTileSide))) : 1;
    };
    int w = side(cell.width * scaleX), h = side(cell.height * scaleY);
    Affine content = t.viewBox        ? viewBoxToTile(*t.viewBox, cell.width, cell.height, t.aspect)
                     : t.contentInBox ? Affine{bounds->width, 0, 0, bounds->height, 0, 0}
                                      : Affine{};
    // Then cell units become tile pixels; because w and h are clamped, an oversized tile is drawn
    // coarser here.
    content = content.followedBy(Affine{w / cell.width, 0, 0, h / cell.height, 0, 0});

    // The key joins the pixel size and the content transform, so the same pattern at a new scale
    // or on a new box gets its own bitmap.
    std::string key = std::to_string(w) + "x" + std::to_string(h) + " " + matrixText(content);
    auto found = tiles_.find(key);
    if (found == tiles_.end()) {
        // A tile's content may paint with patterns whose content paints with this one.
        thread_local int depth = 0;
        // The counter is per thread; the guard below decrements it however this block is left, so
        // a refused nested pattern does not leak a level.
        if (depth >= kMaxNesting) return false;
        struct Nested {
            int& level;
            explicit Nested(int& counter) : level(counter) { ++level; }
            ~Nested() { --level; }
        } nested(depth);
        // Eviction is all or nothing: when one more bitmap would pass the count or pixel limit,
        // every cached tile is dropped and counting starts again.
        if (tiles_.size() >= kMaxTiles || tilePixels_ + size_t(w) * size_t(h) > kMaxTilePixels) {
            tiles_.clear();
            tilePixels_ = 0;
        }
        tilePixels_ += size_t(w) * size_t(h);
        rt::String text(tileDocument(t, w, h, content));
        found = tiles_.emplace(key, BitmapDataManager::create(text, rt::String("pattern"), 1.0, false)).first;
    }
    bitmapData = found->second;
    // Takes tile pixels back to cell units at the cell's corner; a 100-wide cell drawn 150 pixels
    // wide gives 2/3 of a unit per pixel.
    Affine placed{cell.width / w, 0, 0, cell.height / h, cell.x, cell.y};
    updateMatrix(pathMatrix);
    // The tile placement comes first, then the origin, direction, fillMatrix and path matrix just
    // computed.
    matrix = rt::make<nme::Matrix>(placed.followedBy(matrix->affine()));
    // Turned or skewed tiles are sampled smoothly; straight ones pixel for pixel.
    smooth = matrix->b != 0 || matrix->c != 0;
    return bool(bitmapData);
}

RT_REGISTER(PatternFill, "format.svg.BitmapFill", [](rt::ClassBuilder<PatternFill>& b) {
    b.extends<BitmapFill>()
        .constructor<>()
        .field<&PatternFill::fillMatrix>("fillMatrix")
        .field<&PatternFill::x1>("x1")
        .field<&PatternFill::y1>("y1")
        .field<&PatternFill::x2>("x2")
        .field<&PatternFill::y2>("y2")
        .method("updateMatrix", 1, [](PatternFill& self, rt::Args a) {
            // The script form always takes the one-argument path; a null matrix counts as the
            // identity.
            auto* m = rt::memberArg<nme::Matrix*>(a, 0);
            self.updateMatrix(m ? m->affine() : nme::geom::Affine{});
            return rt::Dynamic();
        });
});

}  // namespace kestrin::svg::gfx
