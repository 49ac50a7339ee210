// BitmapData.pixelDissolve: the seed is a position in a fixed shuffle of the rectangle's pixels
// (position k is pixel k * step modulo their number, step prime to it), so calls that pass on
// the returned seed visit every pixel exactly once before they start over.
#include <cmath>
#include <numeric>

#include "kit/display/BitmapData.hpp"
#include "kit/geom/Point.hpp"
#include "kit/geom/Rectangle.hpp"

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
    const PixelRect r = sourceRect ? PixelRect::from(*sourceRect) : PixelRect{0, 0, src.pixels_.width, src.pixels_.height};
    if (r.empty() || numPixels <= 0) return randomSeed;
    const int dx = destPoint ? int(std::floor(destPoint->x)) : r.x, dy = destPoint ? int(std::floor(destPoint->y)) : r.y;
    const uint64_t count = uint64_t(r.width) * uint64_t(r.height);
    const uint64_t step = shuffleStep(count);
    const bool fill = &src == this;
    uint64_t at = uint64_t(std::llabs(int64_t(randomSeed))) % count;
    const uint64_t todo = std::min<uint64_t>(uint64_t(numPixels), count);
    for (uint64_t k = 0; k < todo; ++k, at = (at + 1) % count) {
        const uint64_t pixel = at * step % count;
        const int x = int(pixel % uint64_t(r.width)), y = int(pixel / uint64_t(r.width));
        const int tx = dx + x, ty = dy + y;
        if (!pixels_.contains(tx, ty)) continue;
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
