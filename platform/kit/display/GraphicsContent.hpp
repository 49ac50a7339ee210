#pragma once
// The content hook's answers for an object drawn with a Graphics (Shape, Sprite).
#include "kit/display/DisplayContent.hpp"
#include "kit/display/Graphics.hpp"

namespace nme {

class GraphicsContent {
public:
    Graphics& graphics();  // made on first use
    bool hasGraphics() const { return bool(graphics_); }

    uint64_t version() const { return graphics_ ? graphics_->version() : 0; }
    geom::Box bounds() const { return graphics_ ? graphics_->localBounds() : geom::Box{}; }
    bool hitTest(double x, double y) const { return graphics_ && graphics_->hitTestLocal(x, y); }
    const ContentImage* image(double scaleX, double scaleY);

    // Tiled content: the drawTiles commands, and the image of the vector content before the
    // first (segment 0), between two, or after the last; null where a segment draws nothing.
    bool hasTiles() const { return graphics_ && !graphics_->scene().tileCommands().empty(); }
    const std::vector<const TilesCommand*>& tileCommands() const { return graphics_->scene().tileCommands(); }
    const ContentImage* segmentImage(size_t segment, double scaleX, double scaleY);

private:
    void describe(ContentImage& image, const GraphicsRaster& raster) const;
    rt::Ref<Graphics> graphics_;
    ContentImage image_;
    std::deque<ContentImage> segmentImages_;
};

}  // namespace nme
