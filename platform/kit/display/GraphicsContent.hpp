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

private:
    rt::Ref<Graphics> graphics_;
    ContentImage image_;
};

}  // namespace nme
