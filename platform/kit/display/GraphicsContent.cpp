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
    image_.surface = &r.surface;
    image_.scaleX = r.scaleX;
    image_.scaleY = r.scaleY;
    image_.originX = r.originX / r.scaleX;
    image_.originY = r.originY / r.scaleY;
    // The raster changes with the scale too; the version the renderer sees covers both.
    image_.version = graphics_->version() * 1000003u + graphics_->rasterCount();
    image_.key = graphics_.get();
    return &image_;
}

}  // namespace nme
