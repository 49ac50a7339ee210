// BitmapData.compare: a bitmap of the differences between two bitmaps of one size. Pixels whose
// colours differ become opaque, their channels this bitmap's less the other's (modulo 256);
// pixels that differ only in alpha become white with the alpha difference; equal ones clear.
#include "kit/display/BitmapData.hpp"
#include "kit/errors/Error.hpp"

namespace nme {

rt::Dynamic BitmapData::compare(const BitmapData* other) const {
    requireLive();
    if (!other) throwKitError<TypeError>(2007, "Parameter otherBitmapData must be non-null.");
    other->requireLive();
    if (other->pixels_.width != pixels_.width) return -3;
    if (other->pixels_.height != pixels_.height) return -4;
    Surface diff(pixels_.width, pixels_.height);
    bool differs = false;
    for (int y = 0; y < pixels_.height; ++y)
        for (int x = 0; x < pixels_.width; ++x) {
            const uint32_t a = pixelArgb(pixels_, x, y), b = pixelArgb(other->pixels_, x, y);
            uint32_t d = 0;
            if ((a & 0xFFFFFF) != (b & 0xFFFFFF)) {
                d = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) d |= (((a >> shift) - (b >> shift)) & 0xFF) << shift;
            } else if (a != b) {
                d = (((a >> 24) - (b >> 24)) & 0xFF) << 24 | 0xFFFFFF;
            }
            differs = differs || d != 0;
            setPixelArgb(diff, x, y, d, true);
        }
    if (!differs) return 0;
    return rt::Dynamic(fromSurface(std::move(diff), true));
}

}  // namespace nme
