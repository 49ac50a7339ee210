#pragma once
// Pixels that vector paints and drawing calls can refer to (BitmapData is one). A paint keeps
// its source alive and reads the current pixels whenever it draws, so a later pixel change shows
// on the next rasterisation; the version tells a cache that it must redraw.
#include <cstdint>

#include "kit/geom/GeomMath.hpp"
#include "kit/raster/Surface.hpp"
#include "runtime/core/Object.hpp"

namespace nme {

class ImageSource : public rt::Object {
public:
    virtual const Surface& imageSurface() const = 0;
    // Changes with every pixel change.
    virtual uint64_t imageVersion() const = 0;
    // For a source that is drawn rather than stored: the pixels a paint lays where
    // `imageToDevice` maps the image onto the device, of which only `deviceClip` shows, drawn
    // at the device's resolution, and (in `pixelsToImage`) where they lie in the image. Null
    // (the default): the image as it is.
    virtual const Surface* imageSurfaceAt(const geom::Affine& imageToDevice, const geom::Box& deviceClip,
                                          geom::Affine& pixelsToImage) const {
        (void)imageToDevice, (void)deviceClip, (void)pixelsToImage;
        return nullptr;
    }
};

}  // namespace nme
