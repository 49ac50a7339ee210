#pragma once
// The content hook: how the renderer gets a display object's own content (vector graphics,
// bitmap pixels, laid-out text) and knows when a cached texture of it is still good.
//
// An object with content answers four virtuals of DisplayObject:
//   contentVersion()         changes whenever the content changes;
//   contentBounds()          local bounds of the content, strokes included;
//   contentHitTest(x, y)     local hit test that follows the drawn area;
//   contentImage(sx, sy)     the content rasterised for sx, sy surface pixels per local unit.
// The renderer keeps one texture per ContentImage::key and re-uploads it only when the
// version or the surface's size changes, so a static scene costs no rasterising.
#include <cstdint>

#include "kit/raster/Surface.hpp"

namespace nme {

struct ContentImage {
    const Surface* surface = nullptr;  // premultiplied pixels; owned by the content's provider
    // Local coordinates of the surface's top-left corner, and surface pixels per local unit.
    double originX = 0, originY = 0;
    double scaleX = 1, scaleY = 1;
    uint64_t version = 0;
    // Identity of the pixels: objects showing the same pixels (one BitmapData in many Bitmaps)
    // give the same key, so the renderer shares one texture and batches their draws.
    const void* key = nullptr;
    bool smoothing = true;
};

}  // namespace nme
