/*
 * Owns a Graphics created on first use and describes its rasters as ContentImage records for the
 * renderer. image covers the whole scene and segmentImage covers one run of vector content between
 * drawTiles commands. Both return null when nothing would be drawn. The records are members here,
 * so each call rewrites the one a previous pointer refers to.
 */
#include "kit/display/GraphicsContent.hpp"

namespace nme {

Graphics& GraphicsContent::graphics() {
    if (!graphics_) graphics_ = rt::make<Graphics>();
    return *graphics_;
}

const ContentImage* GraphicsContent::image(double scaleX, double scaleY) {
    if (!graphics_ || graphics_->scene().empty()) return nullptr;
    const GraphicsRaster& r = graphics_->rasterize(scaleX, scaleY);
    if (r.surface.empty()) return nullptr;
    describe(image_, r);
    // The whole-content texture is keyed by the Graphics itself.
    image_.key = graphics_.get();
    return &image_;
}

const ContentImage* GraphicsContent::segmentImage(size_t segment, double scaleX, double scaleY) {
    if (!hasTiles()) return nullptr;
    const GraphicsRaster& r = graphics_->rasterizeSegment(segment, scaleX, scaleY);
    if (r.surface.empty()) return nullptr;
    // A deque grows without moving existing elements, so pointers handed out for earlier segments
    // stay valid.
    if (segmentImages_.size() <= segment) segmentImages_.resize(segment + 1);
    ContentImage& image = segmentImages_[segment];
    describe(image, r);
    image.key = &r;  // each segment's raster is a texture of its own
    return &image;
}

void GraphicsContent::describe(ContentImage& image, const GraphicsRaster& r) const {
    image.surface = &r.surface;
    image.scaleX = r.scaleX;
    image.scaleY = r.scaleY;
    // Origins go from device pixels to local units, e.g. an originX of -30 at scaleX 2 gives -15.
    image.originX = r.originX / r.scaleX;
    image.originY = r.originY / r.scaleY;
    // The raster changes with the scale too; the version the renderer sees covers both.
    image.version = graphics_->version() * 1000003u + graphics_->rasterCount();
}

}  // namespace nme
