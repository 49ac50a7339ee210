#pragma once
// A bitmap cut into tile rectangles, drawn many at a time by Graphics.drawTiles.
#include <memory>

#include "kit/raster/VectorScene.hpp"

namespace nme {

class BitmapData;
class Point;
class Rectangle;

class Tilesheet : public rt::Object {
    RT_CLASS(Tilesheet)
public:
    static constexpr int TILE_BLEND_NORMAL = 0, TILE_SCALE = 1, TILE_ROTATION = 2, TILE_RGB = 4, TILE_ALPHA = 8,
                         TILE_TRANS_2x2 = 16, TILE_RECT = 32, TILE_ORIGIN = 64, TILE_NO_ID = 128;
    static constexpr int TILE_BLEND_ADD = TileFlags::kBlendAdd;

    explicit Tilesheet(ImageSource* image);

    // Adds a tile; its centre point (relative to the rectangle's corner) defaults to the corner.
    int addTileRect(const Rectangle* rect, const Point* centerPoint);
    int get_tileCount() const { return int(set_->tiles.size()); }
    ImageSource* image() const { return set_->image.get(); }
    // The tile set as it stands; later additions make a new one, so recorded draws keep theirs.
    std::shared_ptr<const TileSet> tileSet() const { return set_; }

private:
    std::shared_ptr<TileSet> set_;
};

}  // namespace nme
