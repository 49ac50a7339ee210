#pragma once
// Pixels that vector paints and drawing calls can refer to (BitmapData is one). A paint keeps
// its source alive and reads the current pixels whenever it draws, so a later pixel change shows
// on the next rasterisation; the version tells a cache that it must redraw.
#include <cstdint>

#include "kit/raster/Surface.hpp"
#include "runtime/core/Object.hpp"

namespace nme {

class ImageSource : public rt::Object {
public:
    virtual const Surface& imageSurface() const = 0;
    // Changes with every pixel change.
    virtual uint64_t imageVersion() const = 0;
};

}  // namespace nme
