// BitmapData.pixelDissolve: the seed is a position in a fixed shuffle of the rectangle's pixels
// (position k is pixel k * step modulo their number, step prime to it), so calls that pass on
// the returned seed visit every pixel exactly once before they start over.
#include <cmath>
#include <numeric>

#include "kit/display/BitmapData.hpp"
#include "kit/geom/Point.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/raster/PixelCoord.hpp"

namespace nme {

namespace {

// A step near the golden section of n that shares no factor with it: neighbours in the shuffle
// land far apart.
uint64_t shuffleStep(uint64_t n) {
    uint64_t step = std::max<uint64_t>(1, uint64_t(double(n) * 0.6180339887));
    while (std::gcd(step, n) != 1) ++step;
    return step;
}

}  // namespace

int BitmapData::pixelDissolve(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint,
                              int randomSeed, int numPixels, uint32_t fillColor) {
    requireLive();
    const BitmapData& src = source ? *source : *this;
    src.requireLive();
    // The part of the rectangle over the source: pixels beyond it have nothing to give, and a
    // huge rectangle would cost its whole count of pixels for none. The point moves with its corner.
    const PixelRect asked =
        sourceRect ? PixelRect::from(*sourceRect) : PixelRect{0, 0, src.pixels_.width, src.pixels_.height};
    const PixelRect r = asked.clippedTo(src.pixels_);
    if (r.empty() || numPixels <= 0) return randomSeed;
    const int64_t dx = (destPoint ? pixelCoord(destPoint->x) : int64_t(asked.x)) + (r.x - asked.x);
    const int64_t dy = (destPoint ? pixelCoord(destPoint->y) : int64_t(asked.y)) + (r.y - asked.y);
    const uint64_t count = uint64_t(r.width) * uint64_t(r.height);
    const uint64_t step = shuffleStep(count);
    const bool fill = &src == this;
    uint64_t at = uint64_t(std::llabs(int64_t(randomSeed))) % count;
    const uint64_t todo = std::min<uint64_t>(uint64_t(numPixels), count);
    for (uint64_t k = 0; k < todo; ++k, at = (at + 1) % count) {
        const uint64_t pixel = at * step % count;
        const int x = int(pixel % uint64_t(r.width)), y = int(pixel / uint64_t(r.width));
        const int64_t tx64 = dx + x, ty64 = dy + y;
        if (tx64 < 0 || ty64 < 0 || tx64 >= pixels_.width || ty64 >= pixels_.height) continue;
        const int tx = int(tx64), ty = int(ty64);
        if (fill) {
            setPixelArgb(pixels_, tx, ty, fillColor, transparent_);
        } else if (src.pixels_.contains(r.x + x, r.y + y)) {
            setPixelArgb(pixels_, tx, ty, pixelArgb(src.pixels_, r.x + x, r.y + y), transparent_);
        }
    }
    changed();
    return int(at);
}

}  // namespace nme
