#pragma once
// format.svg.BitmapFill: the bitmap fill of a pattern element, with the pattern's own geometry.
// The renderer re-bases it on each path's matrix just before the fill.
#include <map>
#include <optional>

#include "svg/gfx/BitmapFill.hpp"

namespace kestrin::svg::gfx {

// The tile a pattern element describes, as read from it and the patterns it references.
struct PatternTile {
    bool tileInBox = true;  // x, y, width and height are fractions of the shape's box
    bool contentInBox = false;  // the content's units are the shape's box
    double x = 0, y = 0, width = 0, height = 0;
    std::optional<nme::geom::Box> viewBox;  // wins over contentInBox
    std::string aspect = "xmidymid";  // preserveAspectRatio, lower case
    bool overflowVisible = false;  // content past the tile shows in the neighbours
    std::string content;  // the content elements as XML text
};

class PatternFill : public BitmapFill {
    RT_CLASS(PatternFill)
public:
    rt::Ref<nme::Matrix> fillMatrix = rt::make<nme::Matrix>();  // the pattern's own transform
    double x1 = 0, y1 = 0;  // origin
    double x2 = 0, y2 = 0;  // the direction from the origin to this point rotates the pattern
    // Set by the loader for a pattern element; without it the fill paints bitmapData as it is.
    std::optional<PatternTile> tile;

    // matrix = rotation towards (x2, y2), then the origin, then fillMatrix, then the path matrix.
    void updateMatrix(const nme::geom::Affine& pathMatrix);
    // For a shape whose own bounding box is `bounds`: with a tile, draws the tile at the
    // resolution the path matrix asks for and places it. False when there is nothing to paint
    // (an empty tile, or a box-relative tile on a shape without a box).
    bool updateMatrix(const nme::geom::Affine& pathMatrix, const std::optional<nme::geom::Box>& bounds);

    // Bitmaps are kept for this many tile sizes and placements, and this many pixels in all.
    static constexpr size_t kMaxTiles = 16;
    static constexpr size_t kMaxTilePixels = size_t(16) << 20;
    // The longest side of a tile bitmap; larger tiles are drawn coarser.
    static constexpr int kMaxTileSide = 2048;
    // Patterns drawn inside the tiles of patterns, at most this deep.
    static constexpr int kMaxNesting = 4;

private:
    std::map<std::string, rt::Ref<nme::BitmapData>> tiles_;
    size_t tilePixels_ = 0;
};

}  // namespace kestrin::svg::gfx
