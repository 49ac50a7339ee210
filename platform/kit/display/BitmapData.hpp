#pragma once
// Pixels on the CPU (premultiplied ARGB, as Cairo keeps them) with the conventional bitmap API.
// Every pixel change moves version(), so the renderer re-uploads only then; while locked the
// move waits for unlock. Colours that scripts pass and read are straight 0xAARRGGBB numbers.
#include <functional>

#include "kit/geom/GeomMath.hpp"
#include "kit/raster/ImageSource.hpp"
#include "kit/raster/SurfaceOps.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Function.hpp"

namespace nme {

class BitmapFilter;
class ByteArray;
class ColorTransform;
class Matrix;
class Point;
class Rectangle;

class BitmapData : public ImageSource {
    RT_CLASS(BitmapData)
public:
    // Draws a display object (or anything the renderer knows) into `target`. The renderer fills
    // this slot when it loads; without it, drawing a display object is an error.
    struct DrawRequest {
        BitmapData& target;
        rt::Object& source;
        geom::Affine matrix;
        const geom::ColorXform* colorTransform;  // null: none
        std::string blendMode;  // "normal", "add", ... (lower case, no '_')
        const geom::Box* clipRect;  // null: the whole bitmap
        bool smoothing;
    };
    using DrawDisplayObjectFn = std::function<void(const DrawRequest&)>;
    static DrawDisplayObjectFn drawDisplayObjectSlot;

    BitmapData(int width, int height, bool transparent = true, uint32_t fillArgb = 0xFFFFFFFFu);
    static rt::Ref<BitmapData> fromSurface(Surface pixels, bool transparent = true);

    // Decoding. Bad data throws an error value naming the problem.
    static rt::Ref<BitmapData> load(const rt::String& path);
    static rt::Ref<BitmapData> loadFromBytes(const uint8_t* data, size_t size);
    // Script form: rawAlpha, when given, holds one alpha byte per pixel that replaces the decoded one.
    static rt::Ref<BitmapData> loadFromByteArray(const ByteArray* bytes, const ByteArray* rawAlpha);

    // Every read and write of a disposed bitmap throws ArgumentError #2015.
    int get_width() const { return requireLive(), pixels_.width; }
    int get_height() const { return requireLive(), pixels_.height; }
    bool get_transparent() const { return requireLive(), transparent_; }
    rt::Ref<Rectangle> get_rect() const;

    uint32_t getPixel(int x, int y) const { return requireLive(), pixelArgb(pixels_, x, y) & 0xFFFFFF; }
    uint32_t getPixel32(int x, int y) const { return requireLive(), pixelArgb(pixels_, x, y); }
    void setPixel(int x, int y, uint32_t rgb);
    void setPixel32(int x, int y, uint32_t argb);
    // Straight ARGB, four bytes per pixel, big-endian (A, R, G, B), row by row.
    rt::Ref<ByteArray> getPixels(const Rectangle* rect) const;
    // Reads from the byte array's position on; running out of bytes stops with an error after
    // the pixels that were complete.
    void setPixels(const Rectangle* rect, ByteArray* bytes);
    void fillRect(const Rectangle* rect, uint32_t argb);
    void floodFill(int x, int y, uint32_t argb);
    void copyPixels(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint,
                    const BitmapData* alphaBitmap, const Point* alphaPoint, bool mergeAlpha);
    void merge(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint, int redMultiplier,
               int greenMultiplier, int blueMultiplier, int alphaMultiplier);
    // Arrays of 256 ARGB numbers per channel (red, green, blue, alpha); null passes it through.
    void paletteMap(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint,
                    const rt::Ref<rt::Array>& redArray, const rt::Ref<rt::Array>& greenArray,
                    const rt::Ref<rt::Array>& blueArray, const rt::Ref<rt::Array>& alphaArray);
    // The pixels as straight ARGB numbers, row by row, and back (extra numbers are ignored).
    rt::Ref<rt::Array> getVector(const Rectangle* rect) const;
    void setVector(const Rectangle* rect, const rt::Ref<rt::Array>& pixels);
    // The area that applying `filter` to `sourceRect` covers.
    rt::Ref<Rectangle> generateFilterRect(const Rectangle* sourceRect, const BitmapFilter* filter) const;
    void copyChannel(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint, int sourceChannel,
                     int destChannel);
    void colorTransform(const Rectangle* rect, const ColorTransform* transform);
    void applyFilter(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint,
                     const BitmapFilter* filter);
    int threshold(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint,
                  const rt::String& operation, uint32_t thresholdValue, uint32_t color, uint32_t mask, bool copySource);
    // source: a BitmapData, or a display object through the renderer's slot.
    void draw(const rt::Dynamic& source, const Matrix* matrix, const ColorTransform* colorTransform,
              const rt::Dynamic& blendMode, const Rectangle* clipRect, bool smoothing);
    void scroll(int dx, int dy);
    rt::Ref<BitmapData> clone() const;
    void lock() { ++locks_; }
    void unlock();
    void dispose();
    void noise(int randomSeed, int low, int high, int channelOptions, bool grayScale);
    // baseX, baseY, numOctaves, randomSeed, stitch, fractalNoise, channelOptions = 7,
    // grayScale = false, offsets = null (an array of Points, one per octave).
    void perlinNoise(rt::Args args);
    rt::Ref<Rectangle> getColorBoundsRect(uint32_t mask, uint32_t color, bool findColor) const;
    // 0 when both have the same size and pixels, -3 when the widths differ, -4 when only the
    // heights do; otherwise a new bitmap of the differences (BitmapDataCompare.cpp).
    rt::Dynamic compare(const BitmapData* other) const;
    // Copies numPixels pixels of sourceRect to destPoint (with the source this bitmap itself:
    // fills them with fillColor), at places a seed picks; the seed it returns continues where this
    // call stopped, so repeated calls dissolve every pixel once (BitmapDataDissolve.cpp).
    int pixelDissolve(const BitmapData* source, const Rectangle* sourceRect, const Point* destPoint, int randomSeed,
                      int numPixels, uint32_t fillColor);
    // secondObject: a Point, a Rectangle or a BitmapData (placed at secondPoint).
    bool hitTest(const Point* firstPoint, int firstAlphaThreshold, const rt::Dynamic& secondObject,
                 const Point* secondPoint, int secondAlphaThreshold) const;

    // Encoded as "png" or "jpg"/"jpeg" (quality 0..1); throws on an unknown format.
    std::vector<uint8_t> encodeBytes(const rt::String& format, double quality) const;
    // encode(format, quality = 0.9), or encode(rect, format) for a part of the bitmap.
    rt::Ref<ByteArray> encode(const rt::Dynamic& formatOrRect, const rt::Dynamic& qualityOrFormat) const;

    // For the renderer and C++ callers.
    const Surface& imageSurface() const override { return pixels_; }
    uint64_t imageVersion() const override { return version_; }
    uint64_t version() const { return version_; }
    // Direct pixel access: call changed() after writing through it.
    Surface& surface() { return pixels_; }
    void changed();
    bool disposed() const { return disposed_; }

private:
    void requireLive() const;
    Surface pixels_;
    bool transparent_ = true;
    bool disposed_ = false;
    int locks_ = 0;
    bool pending_ = false;
    uint64_t version_ = 1;
};

}  // namespace nme
