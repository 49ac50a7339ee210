/*
 * Tilesheet keeps its tiles in a shared TileSet and, when anyone else still holds that set, copies
 * it before a change, so draws that took the set earlier keep the tiles they had. drawTiles is
 * registered here and handed on to Graphics.
 */
#include "kit/display/Tilesheet.hpp"

#include "kit/display/Graphics.hpp"
#include "kit/geom/Point.hpp"
#include "kit/geom/Rectangle.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

Tilesheet::Tilesheet(ImageSource* image) : set_(std::make_shared<TileSet>()) {
    set_->image = rt::Ref<ImageSource>(image);
}

int Tilesheet::addTileRect(const Rectangle* rect, const Point* centerPoint) {
    if (!rect) throw rt::Thrown(rt::Dynamic("Tilesheet.addTileRect: rect is null"));
    // Copy on write: a set also held through tileSet() is copied before the new tile is appended.
    if (set_.use_count() > 1) set_ = std::make_shared<TileSet>(*set_);
    // Without a centre point the tile's centre is (0, 0), the corner of its rectangle.
    set_->tiles.push_back({rect->x, rect->y, rect->width, rect->height, centerPoint ? centerPoint->x : 0,
                           centerPoint ? centerPoint->y : 0});
    // The new tile's index, so the first tile gets 0.
    return int(set_->tiles.size()) - 1;
}

RT_REGISTER(Tilesheet, "nme.display.Tilesheet", [](rt::ClassBuilder<Tilesheet>& b) {
    b.constructor(
         "image: nme.display.BitmapData",
         [](rt::Args a) -> rt::Dynamic { return rt::Dynamic(rt::make<Tilesheet>(rt::lenientArg<ImageSource*>(a, 0))); })
        .method<&Tilesheet::addTileRect>("addTileRect(rect, centerPoint)")
        .property<&Tilesheet::get_tileCount>("tileCount")
        .method(
            "drawTiles(graphics: nme.display.Graphics, tileData: Array, smooth: Bool = false, flags: Int = 0, count: "
            "Int = -1)",
            5,
            [](Tilesheet& t, rt::Args a) -> rt::Dynamic {
                // A null graphics argument draws nothing; the call always returns an empty value.
                if (auto* g = rt::memberArg<Graphics*>(a, 0))
                    g->drawTiles(&t, rt::memberArg<rt::Ref<rt::Array>>(a, 1), boolArg(a, 2), intArg(a, 3),
                                 intArg(a, 4));
                return {};
            })
        .constant("TILE_BLEND_NORMAL", TILE_BLEND_NORMAL)
        .constant("TILE_SCALE", TILE_SCALE)
        .constant("TILE_ROTATION", TILE_ROTATION)
        .constant("TILE_RGB", TILE_RGB)
        .constant("TILE_ALPHA", TILE_ALPHA)
        .constant("TILE_TRANS_2x2", TILE_TRANS_2x2)
        .constant("TILE_RECT", TILE_RECT)
        .constant("TILE_ORIGIN", TILE_ORIGIN)
        .constant("TILE_NO_ID", TILE_NO_ID);
});

}  // namespace nme
