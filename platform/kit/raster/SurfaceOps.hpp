#pragma once
// Pixel operations on Surfaces, the work behind BitmapData's methods. Rectangles are clipped to
// the surfaces; colours going in and out are straight (non-premultiplied) 0xAARRGGBB.
#include <string_view>

#include "kit/geom/GeomMath.hpp"
#include "kit/raster/Surface.hpp"

namespace nme {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    // The integer rectangle covering a script rectangle (edges truncated, as pixel APIs do).
    static PixelRect from(const geom::Box& b);
    PixelRect clippedTo(const Surface& s) const;
};

// Channels as BitmapDataChannel numbers them.
namespace Channel {
constexpr int kRed = 1, kGreen = 2, kBlue = 4, kAlpha = 8;
}

// Straight ARGB at a pixel, 0 outside.
uint32_t pixelArgb(const Surface& s, int x, int y);
void setPixelArgb(Surface& s, int x, int y, uint32_t argb, bool transparent);

void fillRect(Surface& s, PixelRect r, uint32_t argb, bool transparent);
// Source rectangle at dest point. With `alpha` (its pixels read from alphaX/alphaY on) the
// source alpha is multiplied by it; mergeAlpha composites over the destination instead of
// replacing it. Overlapping source and destination are handled.
void copyPixels(Surface& dst, const Surface& src, PixelRect srcRect, int dx, int dy, const Surface* alpha, int alphaX,
                int alphaY, bool mergeAlpha, bool transparent);
void copyChannel(Surface& dst, const Surface& src, PixelRect srcRect, int dx, int dy, int srcChannel, int dstChannel,
                 bool transparent);
// Per channel: (source * multiplier + dest * (256 - multiplier)) / 256, multipliers 0..256.
void mergeChannels(Surface& dst, const Surface& src, PixelRect srcRect, int dx, int dy, const int multipliers[4],
                   bool transparent);
// Each channel value looks up a straight ARGB word in its table (null: the channel passes
// through); the words are added up.
void paletteMap(Surface& dst, const Surface& src, PixelRect srcRect, int dx, int dy, const uint32_t* const tables[4],
                bool transparent);
void applyColorTransform(Surface& s, PixelRect r, const geom::ColorXform& ct, bool transparent);
// Replaces the 4-connected region of the seed's exact colour. False when the seed is outside.
bool floodFill(Surface& s, int x, int y, uint32_t argb, bool transparent);
// Returns the number of pixels that passed; an unknown operation passes none.
int threshold(Surface& dst, const Surface& src, PixelRect srcRect, int dx, int dy, std::string_view operation,
              uint32_t thresholdValue, uint32_t color, uint32_t mask, bool copySource, bool transparent);
// Moves the pixels; the uncovered strip keeps its old pixels.
void scroll(Surface& s, int dx, int dy);
// Pixels whose (argb & mask) == color (or != when findColor is false); empty when none.
PixelRect colorBounds(const Surface& s, uint32_t mask, uint32_t color, bool findColor);
void noise(Surface& s, int seed, int low, int high, int channels, bool grayScale, bool transparent);
// Blends a same-sized layer into `dst` where the layer has cover: Subtract takes the layer's
// colour from the destination's, Invert turns the destination's colour over; alpha stays.
enum class LayerBlend { Subtract, Invert };
void blendLayer(Surface& dst, const Surface& layer, LayerBlend mode);
// Forces alpha to opaque, keeping the straight colour (for bitmaps without transparency).
void makeOpaque(Surface& s, PixelRect r);

}  // namespace nme
